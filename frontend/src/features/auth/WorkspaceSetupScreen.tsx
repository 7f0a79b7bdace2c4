import { OPEN_SURFACE_MARK } from '../../components/openSurface';
import { Building2, LoaderCircle, LockKeyhole, ShieldCheck, UserRound, UserRoundCog } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { BootstrapIdentity } from '../../bridge/backend';
import type { AuthState } from '../../bridge/records';
import { AuthErrorLine, AuthHeading } from './AuthPage';
import { checkSetup, type SetupField, type SetupValues } from './authForms';
import { PasswordField } from './PasswordField';
import { useAuthForm } from './useAuthForm';

export interface WorkspaceSetupScreenProps {
  onCreated: (state: AuthState) => void;
}

const EMPTY: SetupValues = { workspaceName: '', displayName: '', username: '', password: '' };

export function WorkspaceSetupScreen({ onCreated }: WorkspaceSetupScreenProps) {
  const [values, setValues] = useState<SetupValues>(EMPTY);
  const { error, invalid, busy, edited, submit: run } = useAuthForm<SetupField>();

  function edit(field: SetupField) {
    return edited((value: string) => setValues((current) => ({ ...current, [field]: value })));
  }

  function submit(event: FormEvent) {
    return run(
      event,
      () => checkSetup(values),
      async () => {
        // The first administrator always stays signed in on this machine.
        const state = await BootstrapIdentity({ ...values, remember: true });
        onCreated(state);
      },
    );
  }

  return (
    <form className="auth-form" {...OPEN_SURFACE_MARK} onSubmit={submit} noValidate>
      <AuthHeading title="创建团队" subtitle="建立第一个工作区与管理员账号" />
      <PasswordField
        label="团队名称"
        icon={Building2}
        value={values.workspaceName}
        onChange={edit('workspaceName')}
        placeholder="例如：Corvane创业团队"
        invalid={invalid.includes('workspaceName')}
        disabled={busy}
        autoFocus
      />
      <PasswordField
        label="你的姓名"
        icon={UserRound}
        value={values.displayName}
        onChange={edit('displayName')}
        placeholder="请输入真实姓名"
        invalid={invalid.includes('displayName')}
        disabled={busy}
      />
      <PasswordField
        label="管理员用户名"
        icon={UserRoundCog}
        value={values.username}
        onChange={edit('username')}
        placeholder="至少 3 个字符"
        autoComplete="username"
        invalid={invalid.includes('username')}
        disabled={busy}
      />
      <PasswordField
        label="管理员密码"
        icon={LockKeyhole}
        value={values.password}
        onChange={edit('password')}
        placeholder="至少 8 个字符"
        autoComplete="new-password"
        secret
        revealable
        invalid={invalid.includes('password')}
        disabled={busy}
      />
      <AuthErrorLine text={error} />
      <button type="submit" className="button button--primary button--block" disabled={busy}>
        {busy && <LoaderCircle className="spin" size={16} aria-hidden="true" />}
        {busy ? '创建中…' : '创建并进入Corvane'}
      </button>
      <p className="auth-card__note">
        <ShieldCheck size={15} aria-hidden="true" />
        现有数据将安全归入该团队，管理员可管理成员与审计记录
      </p>
    </form>
  );
}
