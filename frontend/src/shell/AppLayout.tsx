import { useEffect, useState, type ReactNode } from 'react';
import { QUICK_RECORD_EVENT, type QuickRecordInitialValues } from '../bridge/events';
import type { Principal } from '../bridge/records';
import { usePeriodicFollowUps } from './indicators';
import { QuickRecordDialog } from '../features/followups/QuickRecordDialog';
import { ReminderSettingsDialog } from '../features/followups/ReminderSettingsDialog';
import { SoftwareUpdateDialog, useUpdateStatusTracker } from '../features/update';
import { badgeShown, checksOnOpen } from '../features/update/updateRules';
import { personIdFromHash } from './routeTable';
import type { View } from './routes';
import { Sidebar } from './Sidebar';
import { TopBar } from './TopBar';

// `opening` tells openings apart: every opening mounts a fresh dialog, also
// when a quick record is asked for while one is already shown.
type OpenDialog = { opening: number } & (
  | { kind: 'quick-record'; initialValues: QuickRecordInitialValues | null }
  | { kind: 'reminder-settings' }
  | { kind: 'software-update' }
);

let openings = 0;

export interface AppLayoutProps {
  screen: ReactNode;
  activeView: View | undefined;
  user: Principal;
  onSignOut: () => Promise<void>;
  onNavigate: (view: View) => void;
  onOpenTeam: () => void;
  onOpenApprovals: () => void;
  pendingApprovals: number;
}

/** The signed-in frame: sidebar, top bar, workspace and the global dialogs. */
export function AppLayout(props: AppLayoutProps) {
  const [collapsed, setCollapsed] = useState(false);
  const [dialog, setDialog] = useState<OpenDialog | null>(null);

  usePeriodicFollowUps();
  const updates = useUpdateStatusTracker();

  useEffect(() => {
    function onQuickRecord(event: Event) {
      const detail = event instanceof CustomEvent ? (event.detail as QuickRecordInitialValues | null) : null;
      setDialog({ opening: ++openings, kind: 'quick-record', initialValues: detail ?? null });
    }
    window.addEventListener(QUICK_RECORD_EVENT, onQuickRecord);
    return () => window.removeEventListener(QUICK_RECORD_EVENT, onQuickRecord);
  }, []);

  function openQuickRecordFromTopBar() {
    const personId = personIdFromHash(window.location.hash);
    setDialog({ opening: ++openings, kind: 'quick-record', initialValues: personId ? { personId } : null });
  }

  const close = () => setDialog(null);

  function openSoftwareUpdate() {
    setDialog({ opening: ++openings, kind: 'software-update' });
    if (checksOnOpen(updates.status)) void updates.check();
  }

  return (
    <div className={collapsed ? 'app-layout app-layout--collapsed' : 'app-layout'}>
      <Sidebar
        collapsed={collapsed}
        activeView={props.activeView}
        onToggle={() => setCollapsed((value) => !value)}
        onNavigate={props.onNavigate}
      />
      <TopBar
        user={props.user}
        onSignOut={props.onSignOut}
        onOpenTeam={props.onOpenTeam}
        onOpenApprovals={props.onOpenApprovals}
        pendingApprovals={props.pendingApprovals}
        onQuickRecord={openQuickRecordFromTopBar}
        onOpenReminderSettings={() => setDialog({ opening: ++openings, kind: 'reminder-settings' })}
        onOpenSoftwareUpdate={openSoftwareUpdate}
        updateAvailable={badgeShown(updates.status)}
      />
      <main className="workspace">{props.screen}</main>
      {dialog?.kind === 'quick-record' && (
        <QuickRecordDialog key={dialog.opening} initialValues={dialog.initialValues} onClose={close} />
      )}
      {dialog?.kind === 'reminder-settings' && <ReminderSettingsDialog key={dialog.opening} onClose={close} />}
      {dialog?.kind === 'software-update' && (
        <SoftwareUpdateDialog
          key={dialog.opening}
          status={updates.status}
          trackerError={updates.error}
          setStatus={updates.setStatus}
          check={updates.check}
          onClose={close}
        />
      )}
    </div>
  );
}
