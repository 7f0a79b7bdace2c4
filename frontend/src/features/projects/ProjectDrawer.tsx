// The frame shared by the project drawers: while saving every control is
// disabled and nothing closes the drawer; closing never asks about unsaved
// edits; the page behind stays still while the drawer is open.

import { useId, type ReactNode, type RefObject } from 'react';
import { ActionDrawer } from '../../components/ActionDrawer';

export interface ProjectDrawerProps {
  title: string;
  subtitle: string;
  saving: boolean;
  /** Failure of the last save, shown at the top under `lead`. */
  error?: string;
  /** Shown first, e.g. the project the drawer works on. */
  lead?: ReactNode;
  footerNote?: string;
  submitText: string;
  savingText: string;
  initialFocusRef?: RefObject<HTMLElement | null>;
  onSubmit: () => void;
  onClose: () => void;
  children: ReactNode;
}

export function ProjectDrawer(props: ProjectDrawerProps) {
  return (
    <ActionDrawer
      title={props.title}
      subtitle={props.subtitle}
      busy={props.saving}
      className="project-drawer"
      initialFocusRef={props.initialFocusRef}
      onClose={props.onClose}
      onSubmit={() => {
        if (!props.saving) props.onSubmit();
      }}
      footer={
        <>
          {props.footerNote && <p className="project-drawer-note">{props.footerNote}</p>}
          <button type="button" className="button" disabled={props.saving} onClick={props.onClose}>
            取消
          </button>
          <button type="submit" className="button button--primary" disabled={props.saving}>
            {props.saving ? props.savingText : props.submitText}
          </button>
        </>
      }
    >
      {props.lead}
      {props.error && (
        <p className="form-alert project-drawer-error" role="alert">
          {props.error}
        </p>
      )}
      <fieldset className="project-drawer-form" disabled={props.saving}>
        {props.children}
      </fieldset>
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
      {children}
    </section>
  );
}
