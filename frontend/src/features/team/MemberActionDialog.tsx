import { OPEN_SURFACE_MARK } from '../../components/openSurface';
import { KeyRound, ShieldCheck, UserRoundCheck, UserRoundX } from 'lucide-react';
import { useState } from 'react';
import { ResetTeamMemberPassword, UpdateTeamMemberRole, UpdateTeamMemberStatus } from '../../bridge/backend';
import type { TeamMember } from '../../bridge/records';
import { FormField } from '../../components/FormField';
import { ModalDialog } from '../../components/ModalDialog';
import { actionRequest, dialogTexts, memberErrorText, type MemberAction } from './teamRules';

export interface MemberActionDialogProps {
  member: TeamMember;
  action: MemberAction;
  onClose: () => void;
  /** The action succeeded; the owner closes the dialog and reloads. */
  onDone: () => void;
}

/**
 * Confirms one administration step on one account. Escape does not close
 * it (a typed password is not lost by a key); the close button and the
 * backdrop do, also while the request runs.
 */
export function MemberActionDialog({ member, action, onClose, onDone }: MemberActionDialogProps) {
  const texts = dialogTexts(member, action);
  const [password, setPassword] = useState('');
  const [mustChange, setMustChange] = useState(true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  async function confirm() {
    if (busy) return;
    const request = actionRequest(member, action, password, mustChange);
    if ('error' in request) {
      setError(request.error);
      return;
    }
    setBusy(true);
    setError('');
    try {
      if (request.op === 'role') await UpdateTeamMemberRole(request.input);
      else if (request.op === 'status') await UpdateTeamMemberStatus(request.input);
      else await ResetTeamMemberPassword(request.input);
      setBusy(false);
      onDone();
    } catch (failure) {
      setError(memberErrorText(failure));
      setBusy(false);
    }
  }

  const Icon =
    action === 'password' ? KeyRound : action === 'role' ? ShieldCheck : member.status === 'active' ? UserRoundX : UserRoundCheck;
  return (
    <ModalDialog
      title={texts.title}
      description={texts.description}
      icon={<Icon size={20} />}
      role={texts.danger ? 'alertdialog' : 'dialog'}
      className={texts.danger ? 'dialog--danger member-dialog' : 'member-dialog'}
      busy={busy}
      closeOnEscape={false}
      layerLabel="关闭成员操作"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="button" disabled={busy} onClick={onClose}>
            取消
          </button>
          <button
            type="submit"
            form="member-action-form"
            className={texts.danger ? 'button button--danger' : 'button button--primary'}
            disabled={busy}
          >
            {busy ? '处理中…' : texts.confirm}
          </button>
        </>
      }
    >
      <form
        id="member-action-form"
        className="member-dialog__form"
        {...OPEN_SURFACE_MARK}
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void confirm();
        }}
      >
        {action === 'password' && (
          <>
            <FormField label="新的临时密码" hint="至少 8 个字符">
              <input
                type="password"
                autoFocus
                autoComplete="new-password"
                value={password}
                disabled={busy}
                onChange={(e) => {
                  setPassword(e.target.value);
                  setError('');
                }}
              />
            </FormField>
            <label className="member-check">
              <input type="checkbox" checked={mustChange} disabled={busy} onChange={(e) => setMustChange(e.target.checked)} />
              成员下次登录后必须修改密码
            </label>
          </>
        )}
        {error && (
          <p className="form-alert" role="alert">
            {error}
          </p>
        )}
      </form>
    </ModalDialog>
  );
}
