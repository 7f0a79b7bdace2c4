// The frame shared by the project drawers: while saving every control is
// disabled and nothing closes the drawer; closing never asks about unsaved
// edits.

import { useId, type FormEvent, type ReactNode } from 'react';
import { ActionDrawer } from '../../components/ActionDrawer';

export interface ProjectDrawerProps {
  title: string;
  subtitle: string;
  saving: boolean;
  /** Failure of the last save, shown at the top. */
  error?: string;
  /** Shown above the failure, e.g. the project the drawer works on. */
  lead?: ReactNode;
  footerNote?: string;
  submitText: string;
  savingText: string;
  onSubmit: () => void;
  onClose: () => void;
  children: ReactNode;
}

export function ProjectDrawer(props: ProjectDrawerProps) {
  const formId = useId();
  const close = () => {
    if (!props.saving) props.onClose();
  };
  function submit(event: FormEvent) {
    event.preventDefault();
    if (!props.saving) props.onSubmit();
  }
  return (
    <ActionDrawer
      title={props.title}
      subtitle={props.subtitle}
      busy={props.saving}
      onClose={close}
      footer={
        <>
          {props.footerNote && <p className="drawer-note">{props.footerNote}</p>}
          <button type="button" className="button" disabled={props.saving} onClick={close}>
            取消
          </button>
          <button type="submit" form={formId} className="button button--primary" disabled={props.saving}>
            {props.saving ? props.savingText : props.submitText}
          </button>
        </>
      }
    >
      {props.lead}
      {props.error && (
        <p className="drawer-error" role="alert">
          {props.error}
        </p>
      )}
      <form id={formId} noValidate onSubmit={submit}>
        <fieldset className="drawer-form" disabled={props.saving}>
          {props.children}
        </fieldset>
      </form>
    </ActionDrawer>
  );
}

export function FormSection({ title, children, aside }: { title: string; children: ReactNode; aside?: ReactNode }) {
  const id = useId();
  return (
    <section className="form-section" aria-labelledby={id}>
      <div className="form-section__head">
        <h3 id={id} className="form-section__title">
          {title}
        </h3>
        {aside}
      </div>
      <div className="form-section__body">{children}</div>
    </section>
  );
}
