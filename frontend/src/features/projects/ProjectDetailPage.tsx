import { Archive, ArrowLeft, NotebookPen, PencilLine } from 'lucide-react';
import { useState } from 'react';
import { LoadError } from '../../components/LoadError';
import { LoadingSkeleton } from '../../components/LoadingSkeleton';
import { useLoad } from '../../hooks/useLoad';
import { hrefFor, navigateTo } from '../../shell/routeTable';
import { GetProjectDetail } from '../../bridge/backend';
import { Avatar } from '../../components/Avatar';
import { initialOf, personTone } from '../../bridge/helpers';
import { ProjectArchiveDrawer } from './ProjectArchiveDrawer';
import { ProjectEditDrawer } from './ProjectEditDrawer';
import { ProjectProgressDrawer } from './ProjectProgressDrawer';
import { PersonBadge, ProjectStageProgress, RelationPath } from './ProjectParts';
import { failureText } from '../../lib/failureText';
import { formatDay, formatMonthDayTime, formatPlannedTime, formatUpdatedAgo } from './projectFormat';
import { ME } from './projectForms';
import { DETAIL_TRACK_LABELS, organizationRelationshipLabel, stageLabel, statusLabel } from './projectValues';
import './projects.css';

type DrawerKind = 'edit' | 'progress' | 'archive' | undefined;

function backToWorkspace() {
  navigateTo(hrefFor('projects'));
}

export function ProjectDetailPage({ projectId }: { projectId: string }) {
  const { data, error, loading, reload, setData } = useLoad(() => GetProjectDetail(projectId), [projectId]);
  const [drawer, setDrawer] = useState<DrawerKind>();

  if (loading) {
    return (
      <section className="page project-page" aria-label="正在读取项目详情" aria-busy="true">
        <LoadingSkeleton label="正在读取项目详情" bars={6} />
      </section>
    );
  }
  // An answer without a project is shown like a failure.
  const detail = data && data.id ? data : undefined;
  if (!detail) {
    return (
      <section className="page project-page" aria-label="项目详情">
        <LoadError
          title="项目详情暂时无法读取"
          message={error === undefined ? '项目不存在' : failureText(error, '读取项目详情失败')}
          onRetry={() => void reload()}
          back={{ text: '返回项目管理', onClick: backToWorkspace }}
        />
      </section>
    );
  }

  const d = detail;
  const archived = d.archivedAt !== '';
  const updates = d.updates ?? [];

  return (
    <section className="page project-page project-detail" aria-labelledby="project-detail-title">
      <header className="project-card project-detail-header">
        <div className="project-detail-header__bar">
          <button type="button" className="button button--ghost" onClick={backToWorkspace}>
            <ArrowLeft size={16} aria-hidden="true" />
            返回项目管理
          </button>
          {!archived && (
            <div className="project-detail-header__actions">
              <button type="button" className="button" onClick={() => setDrawer('edit')}>
                <PencilLine size={16} aria-hidden="true" />
                编辑项目
              </button>
              <button type="button" className="button button--primary" onClick={() => setDrawer('progress')}>
                <NotebookPen size={16} aria-hidden="true" />
                记录进展
              </button>
              <button type="button" className="button project-detail-header__close" onClick={() => setDrawer('archive')}>
                <Archive size={16} aria-hidden="true" />
                关闭项目
              </button>
            </div>
          )}
        </div>
        <div className="project-detail-header__main">
          <div>
            <span className="project-stage-tag">{stageLabel(d.stage)}</span>
            <h1 id="project-detail-title" className="project-detail-header__title">
              {d.name}
            </h1>
            <p className="project-detail-header__meta">{`${d.organizationName || '未关联组织'} · 负责人 ${d.ownerName || ME}`}</p>
          </div>
          <div className="project-detail-header__state">
            <span className={archived ? 'project-status-pill project-status-pill--archived' : `project-status-pill project-status-pill--${d.status}`}>
              {archived ? '已归档' : statusLabel(d.status)}
            </span>
            <span>{`创建于 ${formatDay(d.createdAt)}`}</span>
            <span>{formatUpdatedAgo(d.updatedAt)}</span>
          </div>
        </div>
      </header>

      <section className="project-card project-stage-card" aria-labelledby="stage-card-title">
        <div className="project-stage-card__head">
          <h2 id="stage-card-title" className="project-card__title">
            项目阶段
          </h2>
          <span className="project-stage-card__current">{`当前：${stageLabel(d.stage)}`}</span>
        </div>
        <ProjectStageProgress stage={d.stage} labels={DETAIL_TRACK_LABELS} />
      </section>

      <div className="project-columns">
        <div className="project-columns__main">
          <section className="project-card" aria-labelledby="overview-title">
            <h2 id="overview-title" className="project-card__title">
              项目概况
            </h2>
            <dl className="project-fact-list project-fact-list--grid">
              <div className="project-fact-list__wide">
                <dt>项目目标</dt>
                <dd>{d.goal || '暂未填写项目目标'}</dd>
              </div>
              <div>
                <dt>关联组织</dt>
                <dd>{d.organizationName || '未关联组织'}</dd>
              </div>
              <div>
                <dt>来源资源</dt>
                <dd>{d.sourceResourceTitle || '未关联资源'}</dd>
              </div>
              <div>
                <dt>项目负责人</dt>
                <dd>
                  <PersonBadge name={d.ownerName || ME} initial={d.ownerInitial || ME} />
                </dd>
              </div>
              <div>
                <dt>项目状态</dt>
                <dd>{statusLabel(d.status)}</dd>
              </div>
              <div className="project-fact-list__wide">
                <dt>项目备注</dt>
                <dd>{d.notes || '暂无项目备注'}</dd>
              </div>
            </dl>
          </section>

          <section className="project-card" aria-labelledby="timeline-title">
            <div className="project-card__head">
              <h2 id="timeline-title" className="project-card__title">
                推进记录
              </h2>
              <span className="project-card__count">{`共 ${updates.length} 条`}</span>
            </div>
            {updates.length === 0 ? (
              <p className="project-muted-note">暂无推进记录</p>
            ) : (
              <ol className="project-timeline">
                {updates.map((u) => (
                  <li key={u.id} className={u.status === 'pending' ? 'project-timeline__entry project-timeline__entry--pending' : 'project-timeline__entry'}>
                    <span className="project-timeline__time">{formatMonthDayTime(u.occurredAt)}</span>
                    <div className="project-timeline__body">
                      <p className="project-timeline__title">{u.title}</p>
                      <p className="project-timeline__meta">{`${u.actorName} · ${u.channel || '项目记录'}`}</p>
                      <p className="project-timeline__summary">{u.summary || '未填写进展说明'}</p>
                    </div>
                  </li>
                ))}
              </ol>
            )}
          </section>
        </div>

        <aside className="project-columns__side">
          <section className="project-card" aria-labelledby="relation-title">
            <h2 id="relation-title" className="project-card__title">
              核心关系
            </h2>
            <RelationPath {...d} introduction />
          </section>

          <section className="project-card" aria-labelledby="next-title">
            <div className="project-card__head">
              <h2 id="next-title" className="project-card__title">
                下一步行动
              </h2>
              <span className="project-card__count">{`负责人：${d.nextActionOwnerName || ME}`}</span>
            </div>
            {d.nextActionTitle ? (
              <div className="project-next-action">
                <p className="project-next-action__time">{formatPlannedTime(d.nextActionAt)}</p>
                <p className="project-next-action__title">
                  {d.nextActionTitle}
                  <span className="project-pending-mark">待进行</span>
                </p>
              </div>
            ) : (
              <p className="project-muted-note">暂无下一步行动</p>
            )}
          </section>

          <section className="project-card" aria-labelledby="resource-title">
            <h2 id="resource-title" className="project-card__title">
              关联资源
            </h2>
            {d.sourceResourceTitle ? (
              <div className="project-summary-block">
                <p className="project-summary-block__meta">
                  {`${d.sourceResourceType === 'supply' ? '供给' : '需求'} · ${d.sourceResourceIndustry || '未分类'}`}
                </p>
                <p className="project-summary-block__text">{d.sourceResourceTitle}</p>
                <p className="project-summary-block__meta">
                  {`${d.sourceResourceRegion || '未填写地区'} · ${d.connectorName || '暂无负责人'}`}
                </p>
              </div>
            ) : (
              <p className="project-muted-note">未关联资源</p>
            )}
          </section>

          <section className="project-card" aria-labelledby="organization-title">
            <h2 id="organization-title" className="project-card__title">
              关联组织
            </h2>
            {d.organizationName ? (
              <div className="project-organization-card">
                <Avatar
                  name={d.organizationName}
                  initial={initialOf(d.organizationName)}
                  size="medium"
                  tone={personTone({ name: d.organizationName })}
                />
                <div>
                  <p className="project-organization-card__name">{d.organizationName}</p>
                  <p className="project-summary-block__meta">
                    {`${d.organizationType || '未分类'} · ${d.organizationRegion || '未填写地区'}`}
                  </p>
                  <span className="project-relationship-tag">{organizationRelationshipLabel(d.organizationRelationship)}</span>
                </div>
              </div>
            ) : (
              <p className="project-muted-note">未关联组织</p>
            )}
          </section>
        </aside>
      </div>

      {drawer === 'edit' && (
        <ProjectEditDrawer
          detail={d}
          onClose={() => setDrawer(undefined)}
          onSaved={(next) => {
            setData(next);
            setDrawer(undefined);
          }}
        />
      )}
      {drawer === 'progress' && (
        <ProjectProgressDrawer
          detail={d}
          onClose={() => setDrawer(undefined)}
          onSaved={(next) => {
            setData(next);
            setDrawer(undefined);
          }}
        />
      )}
      {drawer === 'archive' && (
        <ProjectArchiveDrawer
          detail={d}
          onClose={() => setDrawer(undefined)}
          onArchived={() => {
            navigateTo(hrefFor('projects', { scope: 'archived', selected: d.id }));
          }}
        />
      )}
    </section>
  );
}
