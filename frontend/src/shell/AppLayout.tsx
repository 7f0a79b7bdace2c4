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
// when a quick record is asked for while one is already shown. The software
// update dialog is kept apart: a quick record asked for meanwhile opens above
// it instead of replacing it, so the update can see that a form is open.
type OpenDialog = { opening: number } & (
  | { kind: 'quick-record'; initialValues: QuickRecordInitialValues | null }
  | { kind: 'reminder-settings' }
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
  const [updateOpening, setUpdateOpening] = useState(0);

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
    setDialog(null);
    setUpdateOpening(++openings);
    if (checksOnOpen(updates.status)) void updates.check();
  }

  // A restarted older version says why the update was rolled back: the dialog
  // opens by itself (the tracker's own load runs the check) and shows it.
  const { notice, dismissNotice } = updates;
  useEffect(() => {
    if (notice) setUpdateOpening(++openings);
  }, [notice]);

  function closeSoftwareUpdate() {
    setUpdateOpening(0);
    dismissNotice();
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
      {updateOpening > 0 && (
        <SoftwareUpdateDialog
          key={updateOpening}
          status={updates.status}
          trackerError={updates.error}
          setStatus={updates.setStatus}
          check={updates.check}
          notice={notice}
          onClose={closeSoftwareUpdate}
        />
      )}
      {dialog?.kind === 'quick-record' && (
        <QuickRecordDialog key={dialog.opening} initialValues={dialog.initialValues} onClose={close} />
      )}
      {dialog?.kind === 'reminder-settings' && <ReminderSettingsDialog key={dialog.opening} onClose={close} />}
    </div>
  );
}
