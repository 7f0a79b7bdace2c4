import { BellRing, ChevronDown, Download, LogOut, Users } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import type { Principal } from '../bridge/records';
import { initialOf } from '../bridge/helpers';
import { Avatar } from '../components/Avatar';

export interface UserMenuProps {
  user: Principal;
  onSignOut: () => Promise<void>;
  onOpenTeam: () => void;
  onOpenReminderSettings: () => void;
  onOpenSoftwareUpdate: () => void;
}

export function UserMenu({ user, onSignOut, onOpenTeam, onOpenReminderSettings, onOpenSoftwareUpdate }: UserMenuProps) {
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return undefined;
    function onPointerDown(event: MouseEvent) {
      if (rootRef.current && !rootRef.current.contains(event.target as Node)) setOpen(false);
    }
    function onKeyDown(event: KeyboardEvent) {
      if (event.key === 'Escape') setOpen(false);
    }
    document.addEventListener('mousedown', onPointerDown);
    document.addEventListener('keydown', onKeyDown);
    return () => {
      document.removeEventListener('mousedown', onPointerDown);
      document.removeEventListener('keydown', onKeyDown);
    };
  }, [open]);

  function closeThen(action: () => void) {
    return () => {
      setOpen(false);
      action();
    };
  }

  function signOut() {
    setOpen(false);
    // A failed sign-out keeps the user in the frame; there is nothing to show.
    onSignOut().catch(() => undefined);
  }

  return (
    <div className="user-menu" ref={rootRef}>
      <button
        type="button"
        className="user-menu__button"
        aria-label="当前用户菜单"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
      >
        <Avatar name={user.displayName} initial={initialOf(user.displayName)} size="small" tone={2} />
        <ChevronDown size={16} aria-hidden="true" />
      </button>
      {open && (
        <div className="user-menu__panel" role="menu" aria-label="当前用户菜单">
          <div className="user-menu__identity">
            <strong>{user.displayName}</strong>
            <span>{user.workspaceName}</span>
          </div>
          {user.role === 'admin' && (
            <button type="button" role="menuitem" className="user-menu__item" onClick={closeThen(onOpenTeam)}>
              <Users size={16} aria-hidden="true" />
              团队与成员
            </button>
          )}
          <button type="button" role="menuitem" className="user-menu__item" onClick={closeThen(onOpenReminderSettings)}>
            <BellRing size={16} aria-hidden="true" />
            提醒设置
          </button>
          <button type="button" role="menuitem" className="user-menu__item" onClick={closeThen(onOpenSoftwareUpdate)}>
            <Download size={16} aria-hidden="true" />
            软件更新
          </button>
          <button type="button" role="menuitem" className="user-menu__item user-menu__item--danger" onClick={signOut}>
            <LogOut size={16} aria-hidden="true" />
            退出登录
          </button>
        </div>
      )}
    </div>
  );
}
