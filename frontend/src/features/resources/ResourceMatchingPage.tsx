import { Plus, RotateCcw } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { CreateResource, CreateResourceIntroduction, GetResourceMatching } from '../../bridge/backend';
import type { IntroductionInput, ResourceSaveInput, ResourceWorkspace } from '../../bridge/records';
import { StatusMessage } from '../../components/StatusMessage';
import { hrefFor, navigateTo } from '../../shell/routeTable';
import { IntroductionDrawer } from './IntroductionDrawer';
import { CandidateList, RelationshipPathPanel, ResourceFilterBar, ResourceList } from './MatchingColumns';
import { ResourceCreateDrawer } from './ResourceCreateDrawer';
import {
  DEFAULT_FILTERS,
  LOAD_FAILED_TEXT,
  deriveView,
  filterOptions,
  resourceToLoadAfterFilter,
  type ResourceFilters,
} from './matchingRules';
import './resources.css';

/**
 * "资源匹配": the team's resources, the candidates the service matched to the
 * selected one, and the selected candidate's path, reasons and interactions.
 * Which resource is selected is the service's answer; the page only asks.
 */
export function ResourceMatchingPage() {
  const [workspace, setWorkspace] = useState<ResourceWorkspace | undefined>();
  const [loadFailed, setLoadFailed] = useState(false);
  const [filters, setFilters] = useState<ResourceFilters>(DEFAULT_FILTERS);
  const [candidateId, setCandidateId] = useState('');
  const [switching, setSwitching] = useState(false);
  const [creating, setCreating] = useState(false);
  const [introducing, setIntroducing] = useState(false);
  const [notice, setNotice] = useState('');
  // Only the newest load's answer is applied; none after the page is gone.
  const sequence = useRef(0);

  function apply(next: ResourceWorkspace) {
    setWorkspace(next);
    setCandidateId(next.selectedCandidateId);
  }

  async function load(resourceId: string) {
    const mine = ++sequence.current;
    setSwitching(true);
    setLoadFailed(false);
    try {
      const answer = await GetResourceMatching(resourceId);
      if (mine === sequence.current) apply(answer);
    } catch {
      if (mine === sequence.current) setLoadFailed(true);
    } finally {
      if (mine === sequence.current) setSwitching(false);
    }
  }

  useEffect(() => {
    void load('');
    return () => {
      sequence.current += 1;
    };
  }, []);

  const view = useMemo(() => deriveView(workspace, filters, candidateId), [workspace, filters, candidateId]);
  const industries = useMemo(() => filterOptions(workspace?.resources ?? null, 'industry'), [workspace]);
  const regions = useMemo(() => filterOptions(workspace?.resources ?? null, 'region'), [workspace]);

  function selectResource(id: string) {
    if (!workspace || id === workspace.selectedResourceId) return;
    void load(id);
  }

  function changeFilters(next: ResourceFilters) {
    setFilters(next);
    const target = resourceToLoadAfterFilter(workspace, next);
    if (target) void load(target);
  }

  async function saveResource(input: ResourceSaveInput) {
    const answer = await CreateResource(input);
    // A load still running belongs to the old selection.
    sequence.current += 1;
    setSwitching(false);
    apply(answer);
    setFilters(DEFAULT_FILTERS);
    setCreating(false);
  }

  async function createIntroduction(input: IntroductionInput, candidateName: string) {
    await CreateResourceIntroduction(input);
    setIntroducing(false);
    setNotice(`已创建对接计划：${candidateName}，可在跟进管理中继续跟进`);
  }

  if (loadFailed) {
    return (
      <section className="page matching-page matching-page--failed" aria-label="资源匹配">
        <p role="alert">{LOAD_FAILED_TEXT}</p>
        <button type="button" className="button" onClick={() => void load('')}>
          <RotateCcw size={16} aria-hidden="true" />
          重新加载
        </button>
      </section>
    );
  }
  if (!workspace) {
    return (
      <section className="page matching-page matching-page--loading" role="status" aria-label="正在加载资源匹配" aria-busy="true">
        <span className="matching-page__loading-bar" />
        <span className="matching-page__loading-bar" />
        <span className="matching-page__loading-bar" />
      </section>
    );
  }

  const candidate = view.selectedCandidate;
  const resource = view.introductionResource;

  return (
    <section className="page matching-page" aria-labelledby="matching-page-title">
      <header className="page__header">
        <div>
          <h1 id="matching-page-title" className="page__title">
            资源匹配
          </h1>
          <p className="page__subtitle">把真实需求、可信资源与关系路径连接起来</p>
        </div>
        <button type="button" className="button button--primary" onClick={() => setCreating(true)}>
          <Plus size={16} aria-hidden="true" />
          新增资源
        </button>
      </header>

      <StatusMessage message={notice} onDismiss={() => setNotice('')} />

      <ResourceFilterBar
        filters={filters}
        industries={industries}
        regions={regions}
        count={view.filtered.length}
        onChange={changeFilters}
      />

      <div className="matching-columns" aria-busy={switching || undefined}>
        <ResourceList resources={view.filtered} selectedId={view.shownResourceId} onSelect={selectResource} />
        <CandidateList
          candidates={view.candidates}
          selectedId={candidate?.id ?? ''}
          emptyText={view.candidatesEmptyText}
          onSelect={setCandidateId}
        />
        <RelationshipPathPanel
          candidate={candidate}
          tone={candidate ? view.candidates.indexOf(candidate) + 1 : 1}
          onOpenPerson={(id) => navigateTo(hrefFor('person', id))}
          onIntroduce={() => setIntroducing(true)}
        />
      </div>

      {creating && <ResourceCreateDrawer onSave={saveResource} onClose={() => setCreating(false)} />}
      {introducing && resource && candidate && (
        <IntroductionDrawer
          resource={resource}
          candidate={candidate}
          onSave={(input) => createIntroduction(input, candidate.name)}
          onClose={() => setIntroducing(false)}
        />
      )}
    </section>
  );
}
