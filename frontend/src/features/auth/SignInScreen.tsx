import { OPEN_SURFACE_MARK } from '../../components/openSurface';
import { LoaderCircle, LockKeyhole, ShieldCheck, UserRound } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { LoginIdentity } from '../../bridge/backend';
import type { AuthState } from '../../bridge/records';
import { AuthErrorLine, AuthHeading } from './AuthPage';
import { checkSignIn, type SignInField } from './authForms';
import { PasswordField } from './PasswordField';
import { useAuthForm } from './useAuthForm';

export interface SignInScreenProps {
  initialError?: string;
  onSignedIn: (state: AuthState) => void;
}

export function SignInScreen({ initialError = '', onSignedIn }: SignInScreenProps) {
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [remember, setRemember] = useState(true);
  const { error, invalid, busy, edited: edit, submit: run } = useAuthForm<SignInField>(initialError);

  function submit(event: FormEvent) {
    return run(
      event,
      () => checkSignIn(username, password),
      async () => {
        // Sent exactly as typed: the service owns normalization.
        const state = await LoginIdentity({ username, password, remember });
        onSignedIn(state);
      },
    );
  }

  return (
    <form className="auth-form" {...OPEN_SURFACE_MARK} onSubmit={submit} noValidate>
      <AuthHeading title="登录Corvane" subtitle="使用团队账号继续" />
      <PasswordField
        label="用户名"
        icon={UserRound}
        value={username}
        onChange={edit(setUsername)}
        placeholder="请输入用户名"
        autoComplete="username"
        invalid={invalid.includes('username')}
        disabled={busy}
        autoFocus
      />
      <PasswordField
        label="密码"
        icon={LockKeyhole}
        value={password}
        onChange={edit(setPassword)}
        placeholder="请输入密码"
        autoComplete="current-password"
        secret
        revealable
        invalid={invalid.includes('password')}
        disabled={busy}
      />
      <label className="auth-check">
        <input
          type="checkbox"
          checked={remember}
          disabled={busy}
          onChange={(event) => setRemember(event.target.checked)}
        />
        保持登录
      </label>
      <AuthErrorLine text={error} />
      <button type="submit" className="button button--primary button--block" disabled={busy}>
        {busy && <LoaderCircle className="spin" size={16} aria-hidden="true" />}
        {busy ? '登录中…' : '登录'}
      </button>
      <footer className="auth-card__foot">
        <p>账号由团队管理员创建</p>
        <p className="auth-card__note">
          <ShieldCheck size={15} aria-hidden="true" />
          联系方式按权限保护，所有查看行为都会记录
        </p>
      </footer>
    </form>
  );
}
