import { useEffect, useState } from 'react';
import type { Principal } from '../bridge/records';
import { AppLayout } from './AppLayout';
import { firstPendingCount } from './indicators';
import { PlaceholderPage } from './placeholders';
import { activeViewFor, hashForView, parseRoute, type PageState, type View } from './routes';

export interface AppRouterProps {
  user: Principal;
  onSignOut: () => Promise<void>;
}

function screenFor(state: PageState, user: Principal) {
  switch (state.page) {
    case 'people':
    case 'person':
      return <PlaceholderPage title="人脉" />;
    case 'organizations':
    case 'organization':
      return <PlaceholderPage title="组织" />;
    case 'projects':
    case 'project':
      return <PlaceholderPage title="项目" />;
    case 'followups':
      return <PlaceholderPage title="跟进" />;
    case 'resources':
      return <PlaceholderPage title="资源匹配" />;
    case 'team':
      // Members get the overview; the service refuses them anyway.
      return user.role === 'admin' ? <PlaceholderPage title="团队与成员" /> : <PlaceholderPage title="关系总览" />;
    case 'approvals':
      return <PlaceholderPage title="待我审批" />;
    case 'overview':
    default:
      return <PlaceholderPage title="关系总览" />;
  }
}

/** Owns the page state (from the hash) and the pending-approvals count. */
export function AppRouter({ user, onSignOut }: AppRouterProps) {
  const [state, setState] = useState<PageState>(() => parseRoute(window.location.hash));
  const [pendingApprovals, setPendingApprovals] = useState(0);

  useEffect(() => {
    const onHashChange = () => setState(parseRoute(window.location.hash));
    window.addEventListener('hashchange', onHashChange);
    return () => window.removeEventListener('hashchange', onHashChange);
  }, []);

  useEffect(() => {
    let live = true;
    void firstPendingCount().then((count) => {
      if (live) setPendingApprovals(count);
    });
    return () => {
      live = false;
    };
  }, []);

  function navigate(view: View) {
    window.location.hash = hashForView(view);
    setState({ page: view });
  }

  return (
    <AppLayout
      screen={screenFor(state, user)}
      activeView={activeViewFor(state.page)}
      user={user}
      onSignOut={onSignOut}
      onNavigate={navigate}
      onOpenTeam={() => {
        window.location.hash = '#/team';
      }}
      onOpenApprovals={() => {
        window.location.hash = '#/approvals';
      }}
      pendingApprovals={pendingApprovals}
    />
  );
}
