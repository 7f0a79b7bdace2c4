import { Bell, PenLine, Sparkles } from 'lucide-react';
import type { Principal } from '../bridge/records';
import { GlobalSearch } from './GlobalSearch';
import { pendingBadgeText } from './routes';
import { UserMenu } from './UserMenu';

export interface TopBarProps {
  user: Principal;
  onSignOut: () => Promise<void>;
  onOpenTeam: () => void;
  onOpenApprovals: () => void;
  pendingApprovals: number;
  onQuickRecord: () => void;
  onOpenReminderSettings: () => void;
  onOpenSoftwareUpdate: () => void;
  updateAvailable: boolean;
}

export function TopBar(props: TopBarProps) {
  const badge = pendingBadgeText(props.pendingApprovals);
  return (
    <header className="top-bar">
      <GlobalSearch />
      <div className="top-bar__actions">
        {props.updateAvailable && (
          <button type="button" className="update-badge" onClick={props.onOpenSoftwareUpdate}>
            <Sparkles size={15} aria-hidden="true" />
            发现新版本
          </button>
        )}
        <button type="button" className="button button--primary" onClick={props.onQuickRecord}>
          <PenLine size={16} aria-hidden="true" />
          快速记录
        </button>
        <button
          type="button"
          className="icon-button bell-button"
          // The badge's text is part of the name, as it is on screen.
          aria-label={badge ? `待我审批 ${badge}` : '待我审批'}
          onClick={props.onOpenApprovals}
        >
          <Bell size={19} aria-hidden="true" />
          {badge && (
            <span className="bell-button__badge" data-testid="pending-badge">
              {badge}
            </span>
          )}
        </button>
        <UserMenu
          user={props.user}
          onSignOut={props.onSignOut}
          onOpenTeam={props.onOpenTeam}
          onOpenReminderSettings={props.onOpenReminderSettings}
          onOpenSoftwareUpdate={props.onOpenSoftwareUpdate}
        />
      </div>
    </header>
  );
}
