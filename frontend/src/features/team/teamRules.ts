// Rules of the team members screen: error texts, counts, the directory's
// filters, row texts, the row menu's items and placement, the member dialog's
// texts and requests, and the create form's own checks.

import type {
  CreateMemberInput,
  ResetMemberPasswordInput,
  Role,
  TeamMember,
  UpdateMemberRoleInput,
  UpdateMemberStatusInput,
} from '../../bridge/records';

/** Service messages this page shows by themselves, in the order they are looked for. */
const KNOWN_MESSAGES = [
  '没有团队成员管理权限',
  '团队成员不存在',
  '必须保留至少一名启用中的管理员',
  '不能对当前账号执行该操作',
  '该用户名已被使用',
  '当前密码不正确',
  '成员姓名不能为空',
  '用户名需要 3 到 64 个字符',
  '密码至少需要 8 个字符',
  '新密码不能与当前密码相同',
];

export const MEMBER_FALLBACK_TEXT = '操作未完成，请稍后重试';

/**
 * The text shown for any failure on this page: the first known service
 * message the failure contains, else the fallback. Coded failures (network,
 * session) contain none and so show the fallback too.
 */
export function memberErrorText(error: unknown): string {
  let text: string;
  if (error instanceof Error) text = error.message;
  else if (typeof error === 'string') text = error;
  else {
    try {
      text = String(error);
    } catch {
      text = '';
    }
  }
  return KNOWN_MESSAGES.find((message) => text.includes(message)) ?? MEMBER_FALLBACK_TEXT;
}

export interface MemberCounts {
  total: number;
  admins: number;
  members: number;
  active: number;
}

export function memberCounts(list: ReadonlyArray<TeamMember>): MemberCounts {
  const admins = list.filter((m) => m.role === 'admin').length;
  return {
    total: list.length,
    admins,
    members: list.length - admins,
    active: list.filter((m) => m.status === 'active').length,
  };
}

export interface DirectoryState {
  search: string;
  role: 'all' | Role;
  status: 'all' | 'active' | 'disabled';
}

export const initialDirectory: DirectoryState = { search: '', role: 'all', status: 'all' };

export function filterMembers(list: ReadonlyArray<TeamMember>, state: DirectoryState): TeamMember[] {
  const key = state.search.trim().toLocaleLowerCase();
  return list.filter(
    (m) =>
      (key === '' ||
        (m.displayName ?? '').toLocaleLowerCase().includes(key) ||
        (m.username ?? '').toLocaleLowerCase().includes(key)) &&
      (state.role === 'all' || m.role === state.role) &&
      (state.status === 'all' || m.status === state.status),
  );
}

/** Badge tone 0–2: the sum of the UTF-16 code units of the account id, modulo 3. */
export function badgeTone(userId: string): number {
  let sum = 0;
  for (let i = 0; i < userId.length; i++) sum += userId.charCodeAt(i);
  return sum % 3;
}

export const roleLabel = (role: string) => (role === 'admin' ? '管理员' : '团队成员');
export const statusLabel = (status: string) => (status === 'active' ? '正常' : '已停用');

const two = (n: number) => String(n).padStart(2, '0');

function parse(text: string | null | undefined): Date | null {
  if (!text) return null;
  const at = new Date(text);
  return Number.isNaN(at.getTime()) ? null : at;
}

/** Local "YYYY-MM-DD". */
export function dashedDate(at: Date): string {
  return `${String(at.getFullYear()).padStart(4, '0')}-${two(at.getMonth() + 1)}-${two(at.getDate())}`;
}

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** Last activity: "尚未登录", "今天 HH:MM", "昨天 HH:MM" or the dashed date. */
export function lastSeenText(lastSeenAt: string | null | undefined, now: Date = new Date()): string {
  const at = parse(lastSeenAt);
  if (!at) return '尚未登录';
  const time = `${two(at.getHours())}:${two(at.getMinutes())}`;
  if (sameDay(at, now)) return `今天 ${time}`;
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  if (sameDay(at, yesterday)) return `昨天 ${time}`;
  return dashedDate(at);
}

/** The line under a member's name. */
export function memberSubtitle(member: TeamMember, ownRow: boolean): string {
  if (ownRow) return '团队创建者 · 你';
  const joined = parse(member.createdAt);
  return joined ? `${dashedDate(joined)} 加入` : '';
}

// ---- Row menu and member dialog -------------------------------------------------

export type MemberAction = 'role' | 'password' | 'status';

export interface MenuItem {
  action: MemberAction;
  label: string;
  danger: boolean;
}

export function menuItems(member: TeamMember): MenuItem[] {
  return [
    { action: 'role', label: member.role === 'admin' ? '设为团队成员' : '设为管理员', danger: false },
    { action: 'password', label: '重置密码', danger: false },
    member.status === 'active'
      ? { action: 'status', label: '停用账号', danger: true }
      : { action: 'status', label: '恢复账号', danger: false },
  ];
}

export interface DialogTexts {
  title: string;
  description: string;
  confirm: string;
  danger: boolean;
}

export function dialogTexts(member: TeamMember, action: MemberAction): DialogTexts {
  const name = member.displayName;
  switch (action) {
    case 'password':
      return {
        title: `重置 ${name} 的密码`,
        description: '确认后该成员的现有登录会立即失效。',
        confirm: '确认重置',
        danger: false,
      };
    case 'status':
      return member.status === 'active'
        ? {
            title: `停用 ${name} 的账号`,
            description: '停用后成员将无法登录，现有会话会立即失效。',
            confirm: '确认停用',
            danger: true,
          }
        : {
            title: `恢复 ${name} 的账号`,
            description: '恢复后成员可以继续使用原用户名和密码登录。',
            confirm: '确认恢复',
            danger: false,
          };
    case 'role':
      return member.role === 'admin'
        ? {
            title: `将 ${name} 设为团队成员`,
            description: '该成员将不能继续管理团队账号。',
            confirm: '确认修改角色',
            danger: true,
          }
        : {
            title: `将 ${name} 设为管理员`,
            description: '该成员将获得成员、角色和账号状态管理权限。',
            confirm: '确认修改角色',
            danger: false,
          };
  }
}

export type ActionRequest =
  | { op: 'role'; input: UpdateMemberRoleInput }
  | { op: 'status'; input: UpdateMemberStatusInput }
  | { op: 'password'; input: ResetMemberPasswordInput };

/** The request the dialog's confirm button sends, or the error that stops it. */
export function actionRequest(
  member: TeamMember,
  action: MemberAction,
  password: string,
  mustChangePassword: boolean,
): ActionRequest | { error: string } {
  switch (action) {
    case 'role':
      return { op: 'role', input: { memberId: member.userId, role: member.role === 'admin' ? 'member' : 'admin' } };
    case 'status':
      return {
        op: 'status',
        input: { memberId: member.userId, status: member.status === 'active' ? 'disabled' : 'active' },
      };
    case 'password':
      if (Array.from(password).length < 8) return { error: '密码至少需要 8 个字符' };
      return { op: 'password', input: { memberId: member.userId, password, mustChangePassword } };
  }
}

// ---- Create form --------------------------------------------------------------

export interface CreateMemberForm {
  displayName: string;
  username: string;
  password: string;
  role: Role;
  mustChangePassword: boolean;
}

export const blankCreateForm: CreateMemberForm = {
  displayName: '',
  username: '',
  password: '',
  role: 'member',
  mustChangePassword: true,
};

/** The first failing local check, or null. Lengths count characters. */
export function createFormError(form: CreateMemberForm): string | null {
  if (form.displayName.trim() === '') return '成员姓名不能为空';
  if (Array.from(form.username.trim()).length < 3) return '用户名需要 3 到 64 个字符';
  if (Array.from(form.password).length < 8) return '密码至少需要 8 个字符';
  return null;
}

/** The record sent: every text exactly as typed (the service trims and judges). */
export function createInputOf(form: CreateMemberForm): CreateMemberInput {
  return {
    displayName: form.displayName,
    username: form.username,
    password: form.password,
    role: form.role,
    mustChangePassword: form.mustChangePassword,
  };
}
