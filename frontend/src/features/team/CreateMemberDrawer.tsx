import { ShieldCheck, UserRound } from 'lucide-react';
import { useRef, useState } from 'react';
import { CreateTeamMember } from '../../bridge/backend';
import type { Role, TeamMember } from '../../bridge/records';
import { ActionDrawer } from '../../components/ActionDrawer';
import { FormField } from '../../components/FormField';
import { blankCreateForm, createFormError, createInputOf, memberErrorText, type CreateMemberForm } from './teamRules';

export interface CreateMemberState {
  form: CreateMemberForm;
  busy: boolean;
  error: string;
  change: (change: Partial<CreateMemberForm>) => void;
  submit: () => Promise<void>;
}

/**
 * The create form's state, owned by the page so that typed values survive
 * closing and reopening the drawer, and a creation that ends after the
 * drawer was closed still lands in the list. Reset only after a success.
 */
export function useCreateMember(onCreated: (member: TeamMember) => void): CreateMemberState {
  const [form, setForm] = useState<CreateMemberForm>(blankCreateForm);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const running = useRef(false);
  return {
    form,
    busy,
    error,
    change(change) {
      setForm((current) => ({ ...current, ...change }));
      // Typing in a text field clears the error; choosing a role does not.
      if ('displayName' in change || 'username' in change || 'password' in change) setError('');
    },
    async submit() {
      if (running.current) return;
      const problem = createFormError(form);
      if (problem) {
        setError(problem);
        return;
      }
      running.current = true;
      setBusy(true);
      setError('');
      try {
        const created = await CreateTeamMember(createInputOf(form));
        setForm(blankCreateForm);
        onCreated(created);
      } catch (failure) {
        setError(memberErrorText(failure));
      } finally {
        running.current = false;
        setBusy(false);
      }
    },
  };
}

const ROLES: ReadonlyArray<{ role: Role; title: string; text: string; Icon: typeof UserRound }> = [
  { role: 'member', title: '团队成员', text: '使用业务功能，不能管理账号', Icon: UserRound },
  { role: 'admin', title: '管理员', text: '可管理成员、角色与账号状态', Icon: ShieldCheck },
];

export function CreateMemberDrawer({ state, onClose }: { state: CreateMemberState; onClose: () => void }) {
  const { form, busy, error, change } = state;
  return (
    <ActionDrawer
      title="添加成员"
      subtitle="创建可登录Corvane的团队账号"
      closeLabel="关闭"
      backdropLabel="关闭添加成员"
      busy={busy}
      closeWhileBusy={['backdrop']}
      onClose={onClose}
      onSubmit={() => void state.submit()}
      className="member-drawer"
      footer={
        <>
          <button type="button" className="button" disabled={busy} onClick={onClose}>
            取消
          </button>
          <button type="submit" className="button button--primary" disabled={busy}>
            {busy ? '创建中…' : '创建成员账号'}
          </button>
        </>
      }
    >
      <section className="form-section">
        <h3 className="form-section__title">账号信息</h3>
        <FormField label="成员姓名" required>
          <input
            type="text"
            autoFocus
            value={form.displayName}
            disabled={busy}
            onChange={(e) => change({ displayName: e.target.value })}
          />
        </FormField>
        <FormField label="登录用户名" required hint="用户名创建后不可重复，至少 3 个字符">
          <input
            type="text"
            autoComplete="off"
            autoCapitalize="off"
            spellCheck={false}
            value={form.username}
            disabled={busy}
            onChange={(e) => change({ username: e.target.value })}
          />
        </FormField>
        <FormField label="初始密码" required hint="至少 8 个字符，请通过安全方式告知成员">
          <input
            type="password"
            autoComplete="new-password"
            value={form.password}
            disabled={busy}
            onChange={(e) => change({ password: e.target.value })}
          />
        </FormField>
      </section>
      <section className="form-section">
        <h3 className="form-section__title">系统角色</h3>
        <div className="member-roles" role="group" aria-label="系统角色">
          {ROLES.map(({ role, title, text, Icon }) => (
            <button
              key={role}
              type="button"
              className={form.role === role ? 'member-role member-role--on' : 'member-role'}
              aria-pressed={form.role === role}
              disabled={busy}
              onClick={() => change({ role })}
            >
              <Icon size={18} aria-hidden="true" />
              <span>
                <strong>{title}</strong>
                <small>{text}</small>
              </span>
            </button>
          ))}
        </div>
        <label className="member-check">
          <input
            type="checkbox"
            checked={form.mustChangePassword}
            disabled={busy}
            onChange={(e) => change({ mustChangePassword: e.target.checked })}
          />
          成员首次登录后必须修改初始密码
        </label>
      </section>
      <p className="member-drawer__notice">账号创建后立即生效。添加、改角色、重置密码和停用账号都会记录到团队审计日志。</p>
      {error && (
        <p className="form-alert" role="alert">
          {error}
        </p>
      )}
    </ActionDrawer>
  );
}
