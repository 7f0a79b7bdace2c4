import { ArrowLeft, CalendarClock, CircleDot, NotebookPen, Pencil, Plus, UserPlus } from 'lucide-react';
import { useState } from 'react';
import { GetOrganization } from '../../bridge/backend';
import { initialOf } from '../../bridge/helpers';
import { LoadError } from '../../components/LoadError';
import { LoadingSkeleton } from '../../components/LoadingSkeleton';
import { useLoad } from '../../hooks/useLoad';
import { failureText } from '../../lib/failureText';
import { hrefFor, navigateTo } from '../../shell/routeTable';
import { OrganizationFormDrawer } from './OrganizationFormDrawer';
import { OrganizationMetrics } from './OrganizationWorkspace';
import {
  calendarDaysSince,
  dateTimeText,
  healthLabel,
  healthPercent,
  longDateText,
  markTone,
  relativeActivityText,
  statusLabel,
} from './organizationRules';
import './organizations.css';

const FOLLOWUPS = '#/followups';

export function OrganizationDetailPage({ organizationId }: { organizationId: string }) {
  const { data, error, loading, reload, setData } = useLoad(() => GetOrganization(organizationId), [organizationId]);
  const [editing, setEditing] = useState(false);
  const back = () => navigateTo(hrefFor('organizations'));

  if (loading) {
    return (
      <section className="page organization-detail" aria-label="组织详情">
        <LoadingSkeleton label="正在读取组织详情" bars={4} />
      </section>
    );
  }
  if (error !== undefined || !data) {
    const text = error === undefined ? '' : failureText(error, '读取组织详情失败');
    return (
      <section className="page organization-detail" aria-label="组织详情">
        <LoadError
          title="组织详情暂时无法读取"
          message={text || '组织不存在'}
          onRetry={() => void reload()}
          back={{ text: '返回组织管理', onClick: back }}
        />
      </section>
    );
  }

  const o = data;
  const now = new Date();
  const tags = o.tags ?? [];
  return (
    <section className="page organization-detail" aria-labelledby="organization-detail-title">
      <header className="organization-detail__header panel">
        <div className="organization-detail__actions">
          <button type="button" className="button button--ghost" onClick={back}>
            <ArrowLeft size={16} aria-hidden="true" />
            返回组织管理
          </button>
          <span className="organization-detail__spacer" />
          <button type="button" className="button" onClick={() => setEditing(true)}>
            <Pencil size={15} aria-hidden="true" />
            编辑组织
          </button>
          <button type="button" className="button button--primary" onClick={() => navigateTo(FOLLOWUPS)}>
            <NotebookPen size={15} aria-hidden="true" />
            记录跟进
          </button>
        </div>
        <div className="organization-detail__identity">
          <span className="organization-mark organization-mark--large organization-mark--tone-0" aria-hidden="true">
            {initialOf(o.name)}
          </span>
          <div>
            <h1 id="organization-detail-title" className="page__title">
              {o.name}
            </h1>
            <p className="organization-detail__meta">
              {o.organizationType || '未填写类型'} · {o.industry || '未填写行业'} · {o.region || '未填写地区'}
            </p>
            <div className="organization-detail__tags">
              <span className={`organization-status organization-status--${o.relationshipStatus}`}>
                <CircleDot size={13} aria-hidden="true" />
                {statusLabel(o.relationshipStatus)}
              </span>
              {tags.slice(0, 4).map((tag) => (
                <span key={tag} className="chip">
                  {tag}
                </span>
              ))}
            </div>
          </div>
          <p className="organization-detail__recent">
            最近互动 {relativeActivityText(calendarDaysSince(o.lastActivityAt, now))}
          </p>
        </div>
      </header>

      <div className="organization-detail__columns">
        <div className="organization-detail__main">
          <section className="panel organization-card" aria-labelledby="org-info-title">
            <h2 id="org-info-title" className="organization-card__title">
              组织信息
            </h2>
            <dl className="organization-info">
              <div>
                <dt>组织类型</dt>
                <dd>{o.organizationType || '未填写'}</dd>
              </div>
              <div>
                <dt>行业</dt>
                <dd>{o.industry || '未填写'}</dd>
              </div>
              <div>
                <dt>所在地区</dt>
                <dd>{o.region || '未填写'}</dd>
              </div>
              <div>
                <dt>录入时间</dt>
                <dd>{longDateText(o.createdAt)}</dd>
              </div>
            </dl>
          </section>

          <section className="panel organization-card" aria-labelledby="org-contacts-title">
            <div className="organization-card__head">
              <h2 id="org-contacts-title" className="organization-card__title">
                关键联系人（{o.contactCount}）
              </h2>
              <button type="button" className="button button--small" onClick={() => navigateTo(hrefFor('people'))}>
                <UserPlus size={14} aria-hidden="true" />
                添加联系人
              </button>
            </div>
            {(o.keyContacts ?? []).length ? (
              <table className="organization-contacts-table">
                <thead>
                  <tr>
                    <th scope="col">联系人</th>
                    <th scope="col">职位</th>
                    <th scope="col">角色</th>
                    <th scope="col">关系强度</th>
                    <th scope="col">操作</th>
                  </tr>
                </thead>
                <tbody>
                  {(o.keyContacts ?? []).map((c, i) => {
                    const strong = c.relationship === 'strong';
                    return (
                      <tr key={c.id}>
                        <td>
                          <span className="organization-contacts-table__person">
                            <span
                              className={`organization-mark organization-mark--round organization-mark--tone-${markTone(i)}`}
                              aria-hidden="true"
                            >
                              {initialOf(c.name)}
                            </span>
                            {c.name}
                          </span>
                        </td>
                        <td>{c.role || '未填写'}</td>
                        <td>{c.organizationRole || '关键联系人'}</td>
                        <td>
                          <span className="strength-gauge" role="img" aria-label={strong ? '紧密联系' : '一般联系'}>
                            {Array.from({ length: 5 }, (_, k) => (
                              <span key={k} className={k < (strong ? 4 : 3) ? 'strength-gauge__mark strength-gauge__mark--lit' : 'strength-gauge__mark'} />
                            ))}
                          </span>
                        </td>
                        <td>
                          <button
                            type="button"
                            className="button button--small button--ghost"
                            aria-label={`查看 ${c.name}`}
                            onClick={() => navigateTo(hrefFor('person', c.id))}
                          >
                            查看
                          </button>
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            ) : (
              <p className="organization-card__none">暂未关联联系人</p>
            )}
          </section>

          <section className="panel organization-card" aria-labelledby="org-activity-title">
            <div className="organization-card__head">
              <h2 id="org-activity-title" className="organization-card__title">
                互动记录
              </h2>
              <button type="button" className="button button--small" onClick={() => navigateTo(FOLLOWUPS)}>
                <Plus size={14} aria-hidden="true" />
                新增记录
              </button>
            </div>
            {(o.recentActivities ?? []).length ? (
              <ol className="organization-activities">
                {(o.recentActivities ?? []).map((a) => (
                  <li key={a.id}>
                    <strong>{a.title}</strong>
                    <p>{a.notes || '已记录本次互动，暂无补充说明。'}</p>
                    <time dateTime={a.occurredAt}>{dateTimeText(a.occurredAt, now)}</time>
                  </li>
                ))}
              </ol>
            ) : (
              <p className="organization-card__none">暂无互动记录</p>
            )}
          </section>
        </div>

        <div className="organization-detail__side">
          <section className="panel organization-card" aria-labelledby="org-health-title">
            <h2 id="org-health-title" className="organization-card__title">
              关系概况
            </h2>
            <OrganizationMetrics organization={o} />
            <div className="organization-health">
              <p className="organization-health__label">
                关系健康度
                <strong>{`${healthLabel(o.relationshipHealth)}\u00a0 ${o.relationshipHealth}`}</strong>
              </p>
              <div
                className="organization-health__bar"
                role="progressbar"
                aria-label="关系健康度"
                aria-valuemin={0}
                aria-valuemax={100}
                aria-valuenow={healthPercent(o.relationshipHealth)}
              >
                <span style={{ width: `${healthPercent(o.relationshipHealth)}%` }} />
              </div>
            </div>
          </section>

          <section className="panel organization-card" aria-labelledby="org-tasks-title">
            <div className="organization-card__head">
              <h2 id="org-tasks-title" className="organization-card__title">
                待跟进事项
              </h2>
              <button type="button" className="button button--small button--ghost" onClick={() => navigateTo(FOLLOWUPS)}>
                查看全部
              </button>
            </div>
            {(o.pendingTasks ?? []).length ? (
              <ul className="organization-tasks">
                {(o.pendingTasks ?? []).map((t) => (
                  <li key={t.id}>
                    <CalendarClock size={15} aria-hidden="true" />
                    <span>
                      <strong>{t.title}</strong>
                      <small>
                        {t.personName} · {dateTimeText(t.dueAt, now)}
                      </small>
                    </span>
                  </li>
                ))}
              </ul>
            ) : (
              <p className="organization-card__none">暂无待跟进事项</p>
            )}
          </section>

          <section className="panel organization-card" aria-labelledby="org-notes-title">
            <h2 id="org-notes-title" className="organization-card__title">
              组织备注
            </h2>
            <p className="organization-notes">{o.notes || '暂未记录组织备注。'}</p>
          </section>
        </div>
      </div>

      {editing && (
        <OrganizationFormDrawer
          organization={o}
          onClose={() => setEditing(false)}
          onSaved={(saved) => {
            setData(saved);
            setEditing(false);
          }}
        />
      )}
    </section>
  );
}
