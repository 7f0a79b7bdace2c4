import { OPEN_SURFACE_MARK } from '../../components/openSurface';
import { KeyRound, LoaderCircle, LockKeyhole, ShieldCheck } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { ChangeCurrentPassword } from '../../bridge/backend';
import { AuthErrorLine, AuthHeading } from './AuthPage';
import { checkPasswordChange, type PasswordChangeField } from './authForms';
import { PasswordField } from './PasswordField';
import { useAuthForm } from './useAuthForm';

export interface PasswordChangeScreenProps {
  /** The back end has already dropped the session; the gate shows sign-in. */
  onChanged: () => void;
}

export function PasswordChangeScreen({ onChanged }: PasswordChangeScreenProps) {
  const [currentPassword, setCurrentPassword] = useState('');
  const [newPassword, setNewPassword] = useState('');
  const [confirmPassword, setConfirmPassword] = useState('');
  const { error, invalid, busy, edited: edit, submit: run } = useAuthForm<PasswordChangeField>();

  function submit(event: FormEvent) {
    return run(
      event,
      () => checkPasswordChange(newPassword, confirmPassword),
      async () => {
        await ChangeCurrentPassword({ currentPassword, newPassword });
        onChanged();
      },
    );
  }

  return (
    <form className="auth-form" {...OPEN_SURFACE_MARK} onSubmit={submit} noValidate>
      <AuthHeading title="设置新密码" subtitle="首次登录需要更换管理员设置的初始密码" />
      <PasswordField
        label="当前密码"
        icon={LockKeyhole}
        value={currentPassword}
        onChange={edit(setCurrentPassword)}
        placeholder="请输入初始密码"
        autoComplete="current-password"
        secret
        disabled={busy}
        autoFocus
      />
      <PasswordField
        label="新密码"
        icon={KeyRound}
        value={newPassword}
        onChange={edit(setNewPassword)}
        placeholder="至少 8 个字符"
        autoComplete="new-password"
        secret
        invalid={invalid.includes('newPassword')}
        disabled={busy}
      />
      <PasswordField
        label="确认新密码"
        icon={KeyRound}
        value={confirmPassword}
        onChange={edit(setConfirmPassword)}
        placeholder="再次输入新密码"
        autoComplete="new-password"
        secret
        invalid={invalid.includes('confirmPassword')}
        disabled={busy}
      />
      <AuthErrorLine text={error} />
      <button type="submit" className="button button--primary button--block" disabled={busy}>
        {busy && <LoaderCircle className="spin" size={16} aria-hidden="true" />}
        {busy ? '保存中…' : '保存新密码并重新登录'}
      </button>
      <p className="auth-card__note">
        <ShieldCheck size={15} aria-hidden="true" />
        修改成功后，初始密码和现有登录状态将立即失效
      </p>
    </form>
  );
}
