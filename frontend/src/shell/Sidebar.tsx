import {
  CalendarCheck,
  Building2,
  FolderKanban,
  Network,
  PanelLeftClose,
  PanelLeftOpen,
  Puzzle,
  Users,
  type LucideIcon,
} from 'lucide-react';
import { NetworkLogo } from '../components/NetworkLogo';
import { NAVIGATION, type View } from './routes';

const ICONS: Record<View, LucideIcon> = {
  overview: Network,
  people: Users,
  organizations: Building2,
  resources: Puzzle,
  projects: FolderKanban,
  followups: CalendarCheck,
};

export interface SidebarProps {
  collapsed: boolean;
  activeView: View | undefined;
  onToggle: () => void;
  onNavigate: (view: View) => void;
}

export function Sidebar({ collapsed, activeView, onToggle, onNavigate }: SidebarProps) {
  return (
    <nav className={collapsed ? 'sidebar sidebar--collapsed' : 'sidebar'} aria-label="主导航">
      <div className="sidebar__brand">
        <NetworkLogo size={34} />
        {!collapsed && <span className="sidebar__name">Corvane</span>}
      </div>
      <ul className="sidebar__list">
        {NAVIGATION.map(({ view, label }) => {
          const Icon = ICONS[view];
          const active = view === activeView;
          return (
            <li key={view}>
              <button
                type="button"
                className={active ? 'sidebar__entry sidebar__entry--active' : 'sidebar__entry'}
                aria-current={active ? 'page' : undefined}
                aria-label={collapsed ? label : undefined}
                title={collapsed ? label : undefined}
                onClick={() => onNavigate(view)}
              >
                <Icon size={19} aria-hidden="true" />
                {!collapsed && <span>{label}</span>}
              </button>
            </li>
          );
        })}
      </ul>
      <button
        type="button"
        className="sidebar__toggle"
        aria-label={collapsed ? '展开' : '收起'}
        title={collapsed ? '展开' : undefined}
        onClick={onToggle}
      >
        {collapsed ? <PanelLeftOpen size={18} aria-hidden="true" /> : <PanelLeftClose size={18} aria-hidden="true" />}
        {!collapsed && <span>收起</span>}
      </button>
    </nav>
  );
}
