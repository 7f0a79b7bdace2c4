import { Plus, RotateCcw } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { LoadError } from '../../components/LoadError';
import { LoadingSkeleton } from '../../components/LoadingSkeleton';
import { SelectField } from '../../components/SelectField';
import { ToggleGroup } from '../../components/ToggleGroup';
import { useLoad } from '../../hooks/useLoad';
import { hrefFor, navigateTo } from '../../shell/routeTable';
import { GetProjectWorkspace, ReactivateProject } from '../../bridge/backend';
import type { ArchivedProject, Project, ProjectWorkspace } from '../../bridge/records';
import { Avatar } from '../../components/Avatar';
import { personTone } from '../../bridge/helpers';
import { ProjectCreateDrawer } from './ProjectCreateDrawer';
import { ProjectStageProgress, RelationPath } from './ProjectParts';
import { failureText } from '../../lib/failureText';
import { formatDay, formatMonthDay, formatMonthDayTime, formatNextActionCell, formatPlannedTime } from './projectFormat';
import { ME, personChoiceLabel } from './projectForms';
import {
  ARCHIVE_PERIODS,
  CONCLUSIONS,
  STAGES,
  STATUSES,
  SUMMARY_TRACK_LABELS,
  conclusionLabel,
  stageLabel,
  statusLabel,
  type ValueOption,
} from './projectValues';
import {
  ALL,
  DEFAULT_ARCHIVED_FILTERS,
  DEFAULT_PROJECT_FILTERS,
  distinctOwners,
  filterArchivedProjects,
  filterProjects,
  keepSelection,
  selectionAfterLoad,
  type ArchivedFilters,
  type ProjectFilters,
} from './workspaceRules';
import './projects.css';

export type WorkspaceScope = 'active' | 'archived';

export interface ProjectWorkspacePageProps {
  /** Scope asked for by the route. */
  scope?: WorkspaceScope;
  /** Archived project to select, as written in the route. */
  selectedId?: string;
}

/** Text of a button that only says "下一阶段接入" for a moment when clicked. */
function useLaterNotice(text: string): [string, () => void] {
  const [shown, setShown] = useState(false);
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);
  return [
    shown ? '下一阶段接入' : text,
    () => {
      window.clearTimeout(timer.current);
      setShown(true);
      timer.current = window.setTimeout(() => setShown(false), 1800);
    },
  ];
}

function openProject(id: string) {
  navigateTo(hrefFor('project', id));
}

export function ProjectWorkspacePage({ scope: routeScope = 'active', selectedId = '' }: ProjectWorkspacePageProps) {
  const { data: workspace, error: loadError, reload, setData } = useLoad(() => GetProjectWorkspace(''), []);
  const [scope, setScope] = useState<WorkspaceScope>(routeScope);
  const [filters, setFilters] = useState<ProjectFilters>(DEFAULT_PROJECT_FILTERS);
  const [archivedFilters, setArchivedFilters] = useState<ArchivedFilters>(DEFAULT_ARCHIVED_FILTERS);
  const [selected, setSelected] = useState('');
  const [selectedArchived, setSelectedArchived] = useState(selectedId);
  const [creating, setCreating] = useState(false);
  const [reactivating, setReactivating] = useState(false);
  const [reactivateError, setReactivateError] = useState('');

  const [applied, setApplied] = useState<ProjectWorkspace | undefined>();

  // Every workspace that arrives (load, creation, reactivation) proposes the
  // selection anew; the archived one stays while still archived. Adjusted
  // during render so no frame shows the old selection with the new lists.
  if (workspace && workspace !== applied) {
    const selection = selectionAfterLoad(workspace, selectedArchived);
    setApplied(workspace);
    setSelected(selection.projectId);
    setSelectedArchived(selection.archivedId);
  }

  const projects = useMemo(() => workspace?.projects ?? [], [workspace]);
  const archived = useMemo(() => workspace?.archivedProjects ?? [], [workspace]);
  const shown = useMemo(() => filterProjects(projects, filters), [projects, filters]);
  const shownArchived = useMemo(() => filterArchivedProjects(archived, archivedFilters), [archived, archivedFilters]);

  function changeFilters(next: ProjectFilters) {
    setFilters(next);
    setSelected((current) => keepSelection(current, filterProjects(projects, next)));
  }

  function changeArchivedFilters(next: ArchivedFilters) {
    setArchivedFilters(next);
    setSelectedArchived((current) => keepSelection(current, filterArchivedProjects(archived, next)));
  }

  async function reactivate(id: string) {
    setReactivating(true);
    setReactivateError('');
    try {
      setData(await ReactivateProject({ projectId: id, actorName: ME }));
      setScope('active');
    } catch (error) {
      setReactivateError(failureText(error, '重新激活项目失败'));
    } finally {
      setReactivating(false);
    }
  }

  if (loadError !== undefined) {
    return (
      <section className="page project-page" aria-label="项目管理">
        <LoadError
          message="项目数据暂时无法加载，请稍后重试。"
          actions={
            <button type="button" className="button" onClick={() => void reload()}>
              <RotateCcw size={16} aria-hidden="true" />
              重新加载
            </button>
          }
        />
      </section>
    );
  }
  if (!workspace) {
    return (
      <section className="page project-page" aria-label="正在加载项目管理" aria-busy="true">
        <LoadingSkeleton label="正在加载项目管理" bars={6} />
      </section>
    );
  }

  const summary = shown.find((p) => p.id === selected);
  const archivedSummary = shownArchived.find((p) => p.id === selectedArchived);
  const metrics = workspace.metrics;

  return (
    <section className="page project-page" aria-labelledby="project-page-title">
      <header className="page__header">
        <div>
          <h1 id="project-page-title" className="page__title">
            项目管理
          </h1>
          <p className="page__subtitle">把资源机会转为清晰、可持续推进的项目</p>
        </div>
        <div className="project-page__actions">
          <ToggleGroup
            label="项目范围"
            className="toggle-group--segmented"
            options={[
              { value: 'active', label: `进行中 ${projects.length}` },
              { value: 'archived', label: `已归档 ${archived.length}` },
            ]}
            value={scope}
            onSelect={(value) => setScope(value === 'archived' ? 'archived' : 'active')}
          />
          <button type="button" className="button button--primary" onClick={() => setCreating(true)}>
            <Plus size={16} aria-hidden="true" />
            新增项目
          </button>
        </div>
      </header>

      <section className="project-metrics" aria-label="项目统计">
        {[
          ['推进中', metrics.active],
          ['近期需跟进', metrics.followUp],
          ['存在风险', metrics.risk],
          ['已完成', metrics.completed],
        ].map(([label, value]) => (
          <div key={label} className="project-metrics__tile">
            <span className="project-metrics__label">{label}</span>
            <strong className="project-metrics__value">{value}</strong>
          </div>
        ))}
      </section>

      {scope === 'active' ? (
        <div className="project-columns">
          <div className="project-columns__main">
            <section className="project-filters" aria-label="项目筛选">
              <input
                type="search"
                className="project-filters__search"
                aria-label="搜索项目"
                placeholder="搜索项目、客户或负责人"
                value={filters.query}
                onChange={(e) => changeFilters({ ...filters, query: e.target.value })}
              />
              <FilterSelect label="阶段" value={filters.stage} options={STAGES} onChange={(stage) => changeFilters({ ...filters, stage })} />
              <FilterSelect
                label="负责人"
                value={filters.owner}
                options={distinctOwners(projects).map((name) => ({ value: name, label: name }))}
                onChange={(owner) => changeFilters({ ...filters, owner })}
              />
              <FilterSelect label="状态" value={filters.status} options={STATUSES} onChange={(status) => changeFilters({ ...filters, status })} />
              <span className="project-filters__count">共 {shown.length} 个项目</span>
            </section>
            <ProjectList projects={shown} selectedId={summary?.id ?? ''} onSelect={setSelected} />
          </div>
          <ProjectSummaryPanel project={summary} />
        </div>
      ) : (
        <div className="project-columns">
          <div className="project-columns__main">
            <section className="project-filters" aria-label="已归档项目筛选">
              <input
                type="search"
                className="project-filters__search"
                aria-label="搜索已归档项目"
                placeholder="搜索已归档项目、客户或负责人"
                value={archivedFilters.query}
                onChange={(e) => changeArchivedFilters({ ...archivedFilters, query: e.target.value })}
              />
              <FilterSelect
                label="结论"
                value={archivedFilters.conclusion}
                options={CONCLUSIONS}
                onChange={(conclusion) => changeArchivedFilters({ ...archivedFilters, conclusion })}
              />
              <FilterSelect
                label="负责人"
                value={archivedFilters.owner}
                options={distinctOwners(archived).map((name) => ({ value: name, label: name }))}
                onChange={(owner) => changeArchivedFilters({ ...archivedFilters, owner })}
              />
              <FilterSelect
                label="归档时间"
                value={archivedFilters.period}
                options={ARCHIVE_PERIODS}
                onChange={(period) => changeArchivedFilters({ ...archivedFilters, period })}
              />
              <span className="project-filters__count">共 {shownArchived.length} 个已归档项目</span>
            </section>
            <ArchivedProjectList
              projects={shownArchived}
              selectedId={archivedSummary?.id ?? ''}
              onSelect={(id) => {
                setSelectedArchived(id);
                setReactivateError('');
              }}
            />
          </div>
          <ArchivedProjectSummary
            project={archivedSummary}
            busy={reactivating}
            error={reactivateError}
            onReactivate={reactivate}
          />
        </div>
      )}

      {creating && (
        <ProjectCreateDrawer
          onClose={() => setCreating(false)}
          onCreated={(next) => {
            setData(next);
            setScope('active');
            setFilters(DEFAULT_PROJECT_FILTERS);
            setCreating(false);
          }}
        />
      )}
    </section>
  );
}

interface FilterSelectProps {
  label: string;
  value: string;
  options: readonly ValueOption[];
  onChange: (value: string) => void;
}

function FilterSelect({ label, value, options, onChange }: FilterSelectProps) {
  return (
    <label className="project-filter-select">
      <span className="project-filter-select__label">{label}：</span>
      <SelectField value={value} options={[{ value: ALL, label: '全部' }, ...options]} onChange={onChange} />
    </label>
  );
}

function ProjectList({
  projects,
  selectedId,
  onSelect,
}: {
  projects: Project[];
  selectedId: string;
  onSelect: (id: string) => void;
}) {
  const [moreText, showMore] = useLaterNotice('查看全部项目');
  const now = new Date();
  return (
    <section className="project-card project-list" aria-labelledby="project-list-title">
      <h2 id="project-list-title" className="project-card__title">
        项目机会
      </h2>
      {projects.length === 0 ? (
        <div className="project-empty-state">
          <p className="project-empty-state__title">暂无项目机会</p>
          <p className="project-empty-state__text">将资源对接转为项目后，会在这里统一推进。</p>
        </div>
      ) : (
        <table className="project-table">
          <thead>
            <tr>
              <th scope="col">项目名称</th>
              <th scope="col">关联组织</th>
              <th scope="col">来源资源</th>
              <th scope="col">负责人</th>
              <th scope="col">当前阶段</th>
              <th scope="col">下一步</th>
              <th scope="col">状态</th>
            </tr>
          </thead>
          <tbody>
            {projects.map((p) => (
              <tr
                key={p.id}
                className={p.id === selectedId ? 'project-table__row project-table__row--selected' : 'project-table__row'}
                aria-current={p.id === selectedId ? 'true' : undefined}
                onClick={() => onSelect(p.id)}
              >
                <td>
                  <button type="button" className="project-row-button" onClick={() => onSelect(p.id)}>
                    {p.name}
                  </button>
                </td>
                <td>{p.organizationName || '未关联组织'}</td>
                <td>{p.sourceResourceTitle || '手动录入'}</td>
                <td>
                  <span className="project-person-badge">
                    <Avatar
                      name={p.ownerName || ME}
                      initial={p.ownerInitial || ME}
                      size="small"
                      tone={personTone({ name: p.ownerName || ME })}
                    />
                    <span className="project-person-badge__name">{p.ownerName}</span>
                  </span>
                </td>
                <td>{stageLabel(p.stage)}</td>
                <td className={p.status === 'risk' ? 'project-next-cell project-next-cell--overdue' : 'project-next-cell'}>
                  {formatNextActionCell(p.nextActionAt, p.status, now)}
                </td>
                <td>
                  <span className={`project-status-pill project-status-pill--${p.status}`}>{statusLabel(p.status)}</span>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div className="project-list__more">
        <button type="button" className="button" onClick={showMore}>
          {moreText}
        </button>
      </div>
    </section>
  );
}

function ProjectSummaryPanel({ project }: { project: Project | undefined }) {
  const [progressText, showProgressNotice] = useLaterNotice('记录进展');
  return (
    <aside className="project-card project-summary" aria-labelledby="project-summary-title">
      <h2 id="project-summary-title" className="project-card__title">
        项目摘要
      </h2>
      {!project ? (
        <p className="project-muted-note">选择项目后查看推进摘要</p>
      ) : (
        <>
          <div className="project-summary__head">
            <span className="project-stage-tag">{stageLabel(project.stage)}</span>
            <h3 className="project-summary__name">{project.name}</h3>
            <p className="project-summary__meta">
              {project.organizationName || '未关联组织'}
              <span className={`project-status-pill project-status-pill--${project.status}`}>{statusLabel(project.status)}</span>
            </p>
          </div>
          <ProjectStageProgress stage={project.stage} labels={SUMMARY_TRACK_LABELS} />
          <section className="project-summary-block" aria-label="核心关系">
            <h4 className="project-summary-block__title">核心关系</h4>
            <RelationPath {...project} />
          </section>
          <section className="project-summary-block" aria-label="关联资源">
            <h4 className="project-summary-block__title">关联资源</h4>
            {project.sourceResourceTitle ? (
              <>
                <p className="project-summary-block__meta">
                  {`${project.sourceResourceType === 'demand' ? '需求' : '供给'} · ${project.sourceResourceIndustry || '未分类'}`}
                </p>
                <p className="project-summary-block__text">{project.sourceResourceTitle}</p>
              </>
            ) : (
              <p className="project-muted-note">未关联资源</p>
            )}
          </section>
          <section className="project-summary-block" aria-label="下一步行动">
            <h4 className="project-summary-block__title">下一步行动</h4>
            <p className="project-summary-block__meta">
              {formatPlannedTime(project.nextActionAt)} · 负责人：{project.nextActionOwnerName || ME}
            </p>
            <p className="project-summary-block__text">{project.nextActionTitle || '暂无下一步行动'}</p>
          </section>
          <div className="project-summary__actions">
            <button type="button" className="button button--primary" onClick={() => openProject(project.id)}>
              查看项目详情
            </button>
            <button type="button" className="button" onClick={showProgressNotice}>
              {progressText}
            </button>
          </div>
        </>
      )}
    </aside>
  );
}

function ArchivedProjectList({
  projects,
  selectedId,
  onSelect,
}: {
  projects: ArchivedProject[];
  selectedId: string;
  onSelect: (id: string) => void;
}) {
  return (
    <section className="project-card project-list" aria-label="已归档项目">
      {projects.length === 0 ? (
        <div className="project-empty-state">
          <p className="project-empty-state__title">没有找到已归档项目</p>
          <p className="project-empty-state__text">请调整搜索或筛选条件</p>
        </div>
      ) : (
        <table className="project-table">
          <thead>
            <tr>
              <th scope="col">项目名称</th>
              <th scope="col">关联组织</th>
              <th scope="col">最终成果</th>
              <th scope="col">归档日期</th>
              <th scope="col">项目结论</th>
            </tr>
          </thead>
          <tbody>
            {projects.map((p) => (
              <tr
                key={p.id}
                className={p.id === selectedId ? 'project-table__row project-table__row--selected' : 'project-table__row'}
                aria-current={p.id === selectedId ? 'true' : undefined}
                onClick={() => onSelect(p.id)}
              >
                <td>
                  <button type="button" className="project-row-button" onClick={() => onSelect(p.id)}>
                    {p.name}
                  </button>
                </td>
                <td>{p.organizationName || '未关联组织'}</td>
                <td className="project-table__result">{p.finalResult || p.reason}</td>
                <td>{formatMonthDay(p.closedAt)}</td>
                <td>
                  <span className={`project-conclusion-pill project-conclusion-pill--${p.conclusion}`}>{conclusionLabel(p.conclusion)}</span>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <p className="project-list__footnote">已归档项目保留完整历史，不计入进行中统计</p>
    </section>
  );
}

function ArchivedProjectSummary({
  project,
  busy,
  error,
  onReactivate,
}: {
  project: ArchivedProject | undefined;
  busy: boolean;
  error: string;
  onReactivate: (id: string) => void;
}) {
  return (
    <aside className="project-card project-summary" aria-label="已归档项目摘要">
      {!project ? (
        <p className="project-muted-note">选择已归档项目查看关闭结论</p>
      ) : (
        <>
          <div className="project-summary__head">
            <p className="project-summary__tags">
              <span className={`project-conclusion-pill project-conclusion-pill--${project.conclusion}`}>{conclusionLabel(project.conclusion)}</span>
              <span className="project-stage-tag">已归档</span>
            </p>
            <h3 className="project-summary__name">{project.name}</h3>
            <p className="project-summary__meta">
              {`${project.organizationName || '未关联组织'} · 负责人${project.ownerName || ME}`}
            </p>
          </div>
          <dl className="project-fact-list">
            <div>
              <dt>关闭日期</dt>
              <dd>{formatDay(project.closedAt)}</dd>
            </div>
            <div>
              <dt>关闭负责人</dt>
              <dd>{personChoiceLabel(project.archiveOwnerName)}</dd>
            </div>
            <div>
              <dt>关闭说明</dt>
              <dd>{project.reason}</dd>
            </div>
            <div>
              <dt>最终成果</dt>
              <dd>{project.finalResult || '未填写最终成果'}</dd>
            </div>
          </dl>
          <section className="project-summary-block" aria-label="最近归档记录">
            <h4 className="project-summary-block__title">最近归档记录</h4>
            <p className="project-summary-block__meta">{`${formatMonthDayTime(project.archivedAt)} ${project.archiveOwnerName}`}</p>
            <p className="project-summary-block__text">{`关闭项目并归档，结论：${conclusionLabel(project.conclusion)}`}</p>
          </section>
          {error && (
            <p className="form-alert" role="alert">
              {error}
            </p>
          )}
          <div className="project-summary__actions">
            <button type="button" className="button" onClick={() => openProject(project.id)}>
              查看项目详情
            </button>
            <button
              type="button"
              className="button button--primary"
              disabled={busy}
              onClick={() => onReactivate(project.id)}
            >
              {busy ? '激活中…' : '重新激活'}
            </button>
          </div>
        </>
      )}
    </aside>
  );
}

