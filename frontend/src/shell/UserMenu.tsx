import { BellRing, ChevronDown, Download, LogOut, Users } from 'lucide-react';
import type { Principal } from '../bridge/records';
import { initialOf } from '../bridge/helpers';
import { Avatar } from '../components/Avatar';
import { Menu, type MenuItem } from '../components/Menu';

export interface UserMenuProps {
  user: Principal;
  onSignOut: () => Promise<void>;
  onOpenTeam: () => void;
  onOpenReminderSettings: () => void;
  onOpenSoftwareUpdate: () => void;
}

export function UserMenu({ user, onSignOut, onOpenTeam, onOpenReminderSettings, onOpenSoftwareUpdate }: UserMenuProps) {
  const items: MenuItem[] = [];
  if (user.role === 'admin') {
    items.push({ key: 'team', label: '团队与成员', icon: <Users size={16} aria-hidden="true" />, onSelect: onOpenTeam });
  }
  items.push(
    { key: 'reminders', label: '提醒设置', icon: <BellRing size={16} aria-hidden="true" />, onSelect: onOpenReminderSettings },
    { key: 'update', label: '软件更新', icon: <Download size={16} aria-hidden="true" />, onSelect: onOpenSoftwareUpdate },
    {
      key: 'sign-out',
      label: '退出登录',
      icon: <LogOut size={16} aria-hidden="true" />,
      danger: true,
      // A failed sign-out keeps the user in the frame; there is nothing to show.
      onSelect: () => void onSignOut().catch(() => undefined),
    },
  );
  return (
    <Menu
      label="当前用户菜单"
      className="user-menu"
      buttonClassName="user-menu__button"
      buttonContent={
        <>
          <Avatar name={user.displayName} initial={initialOf(user.displayName)} size="small" tone={2} />
          <ChevronDown size={16} aria-hidden="true" />
        </>
      }
      header={
        <div className="user-menu__identity">
          <strong>{user.displayName}</strong>
          <span>{user.workspaceName}</span>
        </div>
      }
      items={items}
    />
  );
}
