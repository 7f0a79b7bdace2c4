import { ChevronDown, KeyRound, Search, ShieldCheck, UserRoundCheck, UserRoundX } from 'lucide-react';
import { useMemo, type ReactNode } from 'react';
import { initialOf } from '../../bridge/helpers';
import type { TeamMember } from '../../bridge/records';
import { Menu } from '../../components/Menu';
import { SelectField } from '../../components/SelectField';
import {
  badgeTone,
  filterMembers,
  lastSeenText,
  memberSubtitle,
  menuItems,
  roleLabel,
  statusLabel,
  type DirectoryState,
  type MemberAction,
} from './teamRules';

export interface MemberDirectoryProps {
  members: ReadonlyArray<TeamMember>;
  currentUserId: string;
  loading: boolean;
  error: string;
  state: DirectoryState;
  onStateChange: (state: DirectoryState) => void;
  onRetry: () => void;
  onAction: (member: TeamMember, action: MemberAction) => void;
}

const ACTION_ICONS: Record<MemberAction, typeof ShieldCheck> = {
  role: ShieldCheck,
  password: KeyRound,
  status: UserRoundX,
};

/** The toolbar, the account table and its footer. */
export function MemberDirectory(props: MemberDirectoryProps) {
  const { members, state, onStateChange } = props;
  const rows = useMemo(() => filterMembers(members, state), [members, state]);
  const now = new Date();

  let body;
  if (props.loading) {
    body = <MessageRow>正在读取团队成员…</MessageRow>;
  } else if (props.error) {
    body = (
      <MessageRow alert>
        {props.error}
        <button type="button" className="button button--small" onClick={props.onRetry}>
          重试
        </button>
      </MessageRow>
    );
  } else if (rows.length === 0) {
    body = <MessageRow>没有符合条件的团队成员</MessageRow>;
  } else {
    body = rows.map((member) => {
      const own = member.userId === props.currentUserId;
      return (
        <tr key={member.userId} className={own ? 'member-row member-row--own' : 'member-row'}>
          <td>
            <span className="member-row__person">
              <span className={`member-badge member-badge--tone-${badgeTone(member.userId)}`} aria-hidden="true">
                {initialOf(member.displayName)}
              </span>
              <span className="member-row__names">
                <strong>{member.displayName}</strong>
                <small>{memberSubtitle(member, own)}</small>
              </span>
            </span>
          </td>
          <td>
            <span className="member-row__username" title={member.username}>
              {member.username}
            </span>
          </td>
          <td>
            <span className={member.role === 'admin' ? 'member-pill member-pill--admin' : 'member-pill'}>
              {roleLabel(member.role)}
            </span>
          </td>
          <td>
            <span className={member.status === 'active' ? 'member-status member-status--active' : 'member-status'}>
              {statusLabel(member.status)}
            </span>
          </td>
          <td className="member-row__seen">{lastSeenText(member.lastSeenAt, now)}</td>
          <td>
            {own ? (
              <span className="member-row__self">当前账号</span>
            ) : (
              <Menu
                floating
                label={`管理 ${member.displayName}`}
                buttonClassName="button button--small member-row__manage"
                buttonContent={
                  <>
                    管理 <ChevronDown size={14} aria-hidden="true" />
                  </>
                }
                items={menuItems(member).map((item) => {
                  const Icon = item.action === 'status' && !item.danger ? UserRoundCheck : ACTION_ICONS[item.action];
                  return {
                    key: item.action,
                    label: item.label,
                    danger: item.danger,
                    icon: <Icon size={15} aria-hidden="true" />,
                    onSelect: () => props.onAction(member, item.action),
                  };
                })}
              />
            )}
          </td>
        </tr>
      );
    });
  }

  return (
    <section className="member-directory panel" aria-label="团队成员列表">
      <div className="member-directory__toolbar">
        <label className="member-directory__search">
          <Search size={16} aria-hidden="true" />
          <input
            type="search"
            aria-label="搜索姓名或用户名"
            placeholder="搜索姓名或用户名"
            value={state.search}
            onChange={(e) => onStateChange({ ...state, search: e.target.value })}
          />
        </label>
        <SelectField
          label="筛选系统角色"
          value={state.role}
          options={[
            { value: 'all', label: '全部角色' },
            { value: 'admin', label: '管理员' },
            { value: 'member', label: '团队成员' },
          ]}
          onChange={(role) => onStateChange({ ...state, role: role as DirectoryState['role'] })}
        />
        <SelectField
          label="筛选账号状态"
          value={state.status}
          options={[
            { value: 'all', label: '全部状态' },
            { value: 'active', label: '正常' },
            { value: 'disabled', label: '已停用' },
          ]}
          onChange={(status) => onStateChange({ ...state, status: status as DirectoryState['status'] })}
        />
        <p className="member-directory__note">
          <span aria-hidden="true">◇</span> 账号仅由管理员创建，不开放自助注册
        </p>
      </div>
      <table className="member-table">
        <thead>
          <tr>
            <th scope="col">成员</th>
            <th scope="col">登录用户名</th>
            <th scope="col">系统角色</th>
            <th scope="col">账号状态</th>
            <th scope="col">最近活跃</th>
            <th scope="col">操作</th>
          </tr>
        </thead>
        <tbody>{body}</tbody>
      </table>
      <footer className="member-directory__footer">
        <p>角色或账号状态变更后，该成员的现有登录会立即失效</p>
        <nav className="pager" aria-label="成员分页">
          <button type="button" className="pager__button" aria-label="上一页" disabled>
            ‹
          </button>
          <button type="button" className="pager__button pager__button--current" aria-current="page">
            1
          </button>
          <button type="button" className="pager__button" aria-label="下一页" disabled>
            ›
          </button>
        </nav>
      </footer>
    </section>
  );
}

function MessageRow({ children, alert = false }: { children: ReactNode; alert?: boolean }) {
  return (
    <tr>
      <td colSpan={6} className="member-table__message">
        <div role={alert ? 'alert' : undefined} className="member-table__message-inner">
          {children}
        </div>
      </td>
    </tr>
  );
}
