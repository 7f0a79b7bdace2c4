import { Plus } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { GetOrganization, ListOrganizations } from '../../bridge/backend';
import type { OrganizationDetail, OrganizationSummary } from '../../bridge/records';
import { failureText } from '../../lib/failureText';
import { hrefFor, navigateTo } from '../../shell/routeTable';
import { OrganizationFormDrawer } from './OrganizationFormDrawer';
import { OrganizationWorkspace } from './OrganizationWorkspace';
import { Landscape } from './Landscape';
import { initialWorkspace, organizationRows, type WorkspaceState } from './organizationRules';
import './organizations.css';

/**
 * The organizations the team deals with: a filtered, sorted, paged list
 * beside the overview of the selected one, and the drawer that adds one.
 * Answers that arrive after a newer request, or after the page was left,
 * are dropped.
 */
export function OrganizationsPage() {
  const [list, setList] = useState<OrganizationSummary[]>([]);
  const [selectedId, setSelectedId] = useState('');
  const [overview, setOverview] = useState<OrganizationDetail | null>(null);
  const [listLoading, setListLoading] = useState(true);
  const [overviewLoading, setOverviewLoading] = useState(false);
  const [error, setError] = useState('');
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [workspace, setWorkspace] = useState<WorkspaceState>(initialWorkspace);
  const live = useRef(true);
  const workspaceRef = useRef(workspace);
  workspaceRef.current = workspace;
  const listSeq = useRef(0);
  const overviewSeq = useRef(0);

  async function select(id: string) {
    const mine = ++overviewSeq.current;
    setSelectedId(id);
    setOverviewLoading(true);
    try {
      const detail = await GetOrganization(id);
      if (!live.current || mine !== overviewSeq.current) return;
      setOverview(detail);
    } catch (failure) {
      if (!live.current || mine !== overviewSeq.current) return;
      setOverview(null);
      setError(failureText(failure, '读取组织概览失败'));
    }
    setOverviewLoading(false);
  }

  async function load() {
    const mine = ++listSeq.current;
    overviewSeq.current += 1;
    setListLoading(true);
    setError('');
    try {
      const answer = (await ListOrganizations()) ?? [];
      if (!live.current || mine !== listSeq.current) return;
      setList(answer);
      setListLoading(false);
      // The first row as shown (sorted and filtered), which is what the
      // user sees at the top; the service's first when no row is shown.
      const first = organizationRows(answer, workspaceRef.current)[0] ?? answer[0];
      if (first) {
        await select(first.id);
      } else {
        setSelectedId('');
        setOverview(null);
        setOverviewLoading(false);
      }
    } catch (failure) {
      if (!live.current || mine !== listSeq.current) return;
      setError(failureText(failure, '读取组织列表失败'));
      setListLoading(false);
      setOverviewLoading(false);
    }
  }

  useEffect(() => {
    live.current = true;
    void load();
    return () => {
      live.current = false;
    };
    // Loaded once per display of the page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return (
    <section className="page organizations-page" aria-labelledby="organizations-title">
      <Landscape />
      <header className="page__header">
        <div>
          <h1 id="organizations-title" className="page__title">
            组织管理
          </h1>
          <p className="page__subtitle">连接组织与关键人物，看见关系背后的合作空间</p>
        </div>
        <button type="button" className="button button--primary" onClick={() => setDrawerOpen(true)}>
          <Plus size={16} aria-hidden="true" />
          新增组织
        </button>
      </header>
      <OrganizationWorkspace
        list={list}
        state={workspace}
        onStateChange={setWorkspace}
        selectedId={selectedId}
        overview={overview}
        listLoading={listLoading}
        overviewLoading={overviewLoading}
        error={error}
        onSelect={(id) => void select(id)}
        onRetry={() => void load()}
      />
      {drawerOpen && (
        <OrganizationFormDrawer
          onClose={() => setDrawerOpen(false)}
          onSaved={(detail) => {
            setDrawerOpen(false);
            navigateTo(hrefFor('organization', detail.id));
          }}
        />
      )}
    </section>
  );
}
