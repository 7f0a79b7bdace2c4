import { useEffect, useState } from 'react';
import type { Principal } from '../bridge/records';
import { useLoad } from '../hooks/useLoad';
import { AppLayout } from './AppLayout';
import { firstPendingCount } from './indicators';
import { hashForView, navigateTo, resolveRoute } from './routeTable';
import type { View } from './routes';

export interface AppRouterProps {
  user: Principal;
  onSignOut: () => Promise<void>;
}

/** Owns the page state (from the hash) and the pending-approvals count. */
export function AppRouter({ user, onSignOut }: AppRouterProps) {
  const [hash, setHash] = useState(() => window.location.hash);
  // The approvals page's count, once it reported one, wins over the frame's
  // first answer, whichever of the two arrives last.
  const [reported, setReported] = useState<number | undefined>(undefined);
  const first = useLoad(firstPendingCount, []);

  useEffect(() => {
    const onHashChange = () => setHash(window.location.hash);
    window.addEventListener('hashchange', onHashChange);
    return () => window.removeEventListener('hashchange', onHashChange);
  }, []);

  const { row, state } = resolveRoute(hash);

  function navigate(view: View) {
    const target = hashForView(view);
    navigateTo(target);
    setHash(target);
  }

  return (
    <AppLayout
      screen={row.screen({ state, user, reportPendingCount: setReported })}
      activeView={row.nav}
      user={user}
      onSignOut={onSignOut}
      onNavigate={navigate}
      onOpenTeam={() => navigateTo('#/team')}
      onOpenApprovals={() => navigateTo('#/approvals')}
      pendingApprovals={reported ?? first.data ?? 0}
    />
  );
}
