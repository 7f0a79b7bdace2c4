import { ArrowLeft, ChevronRight, Heart, NotebookPen, PenLine } from 'lucide-react';
import { Fragment, useRef, useState } from 'react';
import { GetPerson } from '../../bridge/backend';
import { daysSince, initialOf, personTone } from '../../bridge/helpers';
import type { ContactAccessRecord, Person } from '../../bridge/records';
import { Avatar } from '../../components/Avatar';
import { Chips } from '../../components/Chips';
import { Landscape } from '../../components/Landscape';
import { LoadError } from '../../components/LoadError';
import { LoadingSkeleton } from '../../components/LoadingSkeleton';
import { StatusMessage } from '../../components/StatusMessage';
import { useLoad } from '../../hooks/useLoad';
import { longDate } from '../../lib/dates';
import { reasonText } from '../../bridge/requestError';
import { failureText } from '../../lib/failureText';
import { hrefFor, navigateTo } from '../../shell/routeTable';
import { ContactAccessRequestDrawer } from '../contact-access/ContactAccessRequestDrawer';
import { PersonCadenceCard } from './PersonCadenceCard';
import { ProtectedContactCard } from './ProtectedContactCard';
import {
  amountText,
  companyRoleText,
  filledOr,
  lastContactWhen,
  pathNote,
  relationshipLabel,
  relationshipPath,
} from './peopleRules';
import './people.css';

const backToPeople = () => navigateTo(hrefFor('people'));

/** "#/people/{id}": one contact's profile, path, history, contact details and cadence. */
export function PersonDetailPage({ personId }: { personId: string }) {
  // Counts loads, so the request drawer starts afresh with each new load of the person.
  const loads = useRef(0);
  const detail = useLoad(
    async () => {
      const person = await GetPerson(personId);
      loads.current += 1;
      return person;
    },
    [personId],
    { onEngagementChanged: 'show' },
  );
  const [message, setMessage] = useState('');
  const [requesting, setRequesting] = useState(false);

  let content;
  if (detail.loading) {
    content = <LoadingSkeleton label="正在读取人物详情" bars={4} />;
  } else if (detail.error !== undefined || !detail.data) {
    const text =
      detail.error === undefined
        ? '联系人不存在'
        : reasonText(detail.error) === ''
          ? '联系人不存在'
          : failureText(detail.error, '读取联系人详情失败');
    content = (
      <LoadError
        title="人物详情暂时无法读取"
        message={text}
        onRetry={() => void detail.reload()}
        back={{ text: '返回人脉管理', onClick: backToPeople }}
      />
    );
  } else {
    const person = detail.data;
    content = (
      <PersonDetail
        person={person}
        onStub={(text) => setMessage(`${text}功能将在下一阶段接入`)}
        onRequest={() => setRequesting(true)}
      />
    );
  }

  function requested(record: ContactAccessRecord) {
    detail.setData((person) =>
      person
        ? { ...person, contactAccess: { ...person.contactAccess, requestId: record.id, requestStatus: 'pending' } }
        : (person as unknown as Person),
    );
    setRequesting(false);
    setMessage('联系方式查看申请已提交');
  }

  return (
    <section className="page person-page" aria-label="人物详情">
      <Landscape />
      <nav className="person-page__crumbs" aria-label="位置">
        <button type="button" className="button button--small button--ghost" onClick={backToPeople}>
          <ArrowLeft size={16} aria-hidden="true" />
          返回
        </button>
        <ChevronRight size={14} aria-hidden="true" />
        <button type="button" className="crumb-link" onClick={backToPeople}>
          人脉管理
        </button>
      </nav>
      <StatusMessage message={message} onDismiss={() => setMessage('')} />
      {content}
      {detail.data && (
        <ContactAccessRequestDrawer
          key={loads.current}
          person={detail.data}
          open={requesting}
          onClose={() => setRequesting(false)}
          onRequested={requested}
        />
      )}
    </section>
  );
}

interface PersonDetailProps {
  person: Person;
  onStub: (buttonText: string) => void;
  onRequest: () => void;
}

function PersonDetail({ person, onStub, onRequest }: PersonDetailProps) {
  const days = daysSince(person.lastContactAt);
  const path = relationshipPath(person);
  const interactions = person.interactions ?? [];
  const opportunities = person.opportunities ?? [];
  return (
    <>
      <header className="person-hero panel">
        <Avatar name={person.name} initial={initialOf(person.name)} size="large" tone={personTone(person)} />
        <div className="person-hero__text">
          <h1 className="page__title">{person.name}</h1>
          <p className="person-hero__role">{companyRoleText(person)}</p>
          <div className="person-hero__summary">
            <span className={person.relationship === 'strong' ? 'relationship relationship--strong' : 'relationship'}>
              <Heart size={14} aria-hidden="true" />
              {relationshipLabel(person.relationship)}
            </span>
            <Chips items={person.tags ?? []} />
            <span className="person-hero__last">最近联系：{lastContactWhen(days)}</span>
          </div>
        </div>
        <div className="person-hero__actions">
          <button type="button" className="button" onClick={() => onStub('编辑资料')}>
            <PenLine size={16} aria-hidden="true" />
            编辑资料
          </button>
          <button type="button" className="button button--primary" onClick={() => onStub('记录跟进')}>
            <NotebookPen size={16} aria-hidden="true" />
            记录跟进
          </button>
        </div>
      </header>
      <div className="person-columns">
        <div className="person-columns__main">
          <section className="detail-card panel" aria-labelledby="path-title">
            <h2 id="path-title" className="detail-card__title">
              关系Corvane
            </h2>
            <ol className="relationship-path" aria-label="关系路径">
              {path.map((name, i) => (
                <Fragment key={`${i}:${name}`}>
                  {i > 0 && (
                    <li className="relationship-path__arrow" aria-hidden="true">
                      →
                    </li>
                  )}
                  <li
                    className={
                      i === path.length - 1 ? 'relationship-path__node relationship-path__node--target' : 'relationship-path__node'
                    }
                  >
                    {name}
                  </li>
                </Fragment>
              ))}
            </ol>
            <p className="detail-card__note">{pathNote(person)}</p>
          </section>
          <section className="detail-card panel" aria-labelledby="interactions-title">
            <h2 id="interactions-title" className="detail-card__title">
              互动记录
            </h2>
            {interactions.length === 0 ? (
              <p className="detail-card__empty">暂无互动记录，后续跟进会沉淀在这里</p>
            ) : (
              <ol className="timeline">
                {interactions.map((item) => (
                  <li key={item.id} className="timeline__item">
                    <span className="timeline__date">{longDate(item.occurredAt)}</span>
                    <strong className="timeline__title">{item.title}</strong>
                    <p className="timeline__notes">{item.notes || '未填写补充说明'}</p>
                  </li>
                ))}
              </ol>
            )}
          </section>
          <section className="detail-card panel" aria-labelledby="opportunities-title">
            <h2 id="opportunities-title" className="detail-card__title">
              相关机会
            </h2>
            {opportunities.length === 0 ? (
              <p className="detail-card__empty">暂无关联机会</p>
            ) : (
              <ul className="opportunities">
                {opportunities.map((item) => (
                  <li key={item.id} className="opportunity">
                    <div>
                      <strong>{item.name}</strong>
                      <p>{item.notes || '暂无说明'}</p>
                    </div>
                    <div className="opportunity__side">
                      <span className="opportunity__status">{item.status}</span>
                      <span className="opportunity__amount">{amountText(item.estimatedAmount)}</span>
                    </div>
                  </li>
                ))}
              </ul>
            )}
          </section>
        </div>
        <aside className="person-columns__side" aria-label="人物资料">
          <PersonCadenceCard personId={person.id} />
          <ProtectedContactCard person={person} onRequest={onRequest} />
          <section className="detail-card panel" aria-labelledby="career-title">
            <h2 id="career-title" className="detail-card__title">
              职业信息
            </h2>
            <dl className="detail-list">
              <div className="detail-list__row">
                <dt>公司</dt>
                <dd>{filledOr(person.company)}</dd>
              </div>
              <div className="detail-list__row">
                <dt>职位</dt>
                <dd>{filledOr(person.role)}</dd>
              </div>
              <div className="detail-list__row">
                <dt>行业</dt>
                <dd>{filledOr(person.industry)}</dd>
              </div>
            </dl>
          </section>
          <section className="detail-card panel" aria-labelledby="next-title">
            <h2 id="next-title" className="detail-card__title">
              下一步
            </h2>
            {person.nextFollowUpAt ? (
              <p className="next-step">
                <strong>{longDate(person.nextFollowUpAt)}</strong>
                <span>{person.nextFollowUpNote || '已设置跟进提醒'}</span>
              </p>
            ) : (
              <p className="detail-card__empty">暂未设置下一步</p>
            )}
          </section>
          <section className="detail-card panel" aria-labelledby="notes-title">
            <h2 id="notes-title" className="detail-card__title">
              备注
            </h2>
            <p className="detail-card__text">{person.notes || '暂无备注'}</p>
          </section>
        </aside>
      </div>
    </>
  );
}
