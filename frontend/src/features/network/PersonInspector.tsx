import { CalendarPlus, Lock, MessageSquarePlus, ShieldCheck, UserPlus } from 'lucide-react';
import type { NetworkFollowUp, NetworkMember, NetworkPerson } from '../../bridge/records';
import { Avatar } from '../../components/Avatar';
import {
  accessView,
  companyLineOrPending,
  dueText,
  initialOf,
  lastContactText,
  strengthLabel,
} from './networkRules';

export interface PersonInspectorProps {
  person: NetworkPerson | undefined;
  currentUser: NetworkMember;
  introducer: NetworkPerson | undefined;
  accessBusy: boolean;
  onEditRelationship: (person: NetworkPerson) => void;
  onAccess: (person: NetworkPerson) => void;
  onRecordContact: (person: NetworkPerson) => void;
  onCreateFollowUp: (personId: string) => void;
  onOpenPerson: (personId: string) => void;
}

/** The selected contact: maintainer, members who know them, introducer, details state and actions. */
export function PersonInspector({
  person,
  currentUser,
  introducer,
  accessBusy,
  onEditRelationship,
  onAccess,
  onRecordContact,
  onCreateFollowUp,
  onOpenPerson,
}: PersonInspectorProps) {
  if (!person) {
    return (
      <section className="panel network-inspector network-inspector--empty" aria-label="当前选中">
        <p className="network-inspector__empty-title">选择一位人脉</p>
        <p>查看维护成员、认识来源和下一步行动。</p>
      </section>
    );
  }
  const acquaintances = person.acquaintances ?? [];
  const iKnow = acquaintances.some((a) => a.id === currentUser.id);
  const access = accessView(person.access);
  return (
    <section className="panel network-inspector" aria-labelledby="network-inspector-title">
      <h2 id="network-inspector-title" className="network-inspector__heading">
        当前选中
      </h2>
      <div className="network-inspector__who">
        <Avatar name={person.name} initial={initialOf(person.name)} size="large" tone={person.ownerId === currentUser.id ? 0 : 1} />
        <div>
          <p className="network-inspector__name">{person.name}</p>
          <p className="network-inspector__line">{companyLineOrPending(person)}</p>
        </div>
      </div>

      <dl className="network-inspector__facts">
        <div>
          <dt>主维护人</dt>
          <dd>
            {person.ownerName}
            {person.ownerId === currentUser.id && '（我）'}
          </dd>
        </div>
        <div>
          <dt>我最近联系</dt>
          <dd>{lastContactText(person.myLastContact)}</dd>
        </div>
      </dl>

      <section className="network-inspector__section" aria-labelledby="network-known-title">
        <div className="network-inspector__section-head">
          <h3 id="network-known-title">认识此人的成员</h3>
          <button type="button" className="button button--ghost button--small" onClick={() => onEditRelationship(person)}>
            <UserPlus size={14} aria-hidden="true" />
            {iKnow ? '编辑我的关系' : '我也认识此人'}
          </button>
        </div>
        {acquaintances.length === 0 ? (
          <p className="network-inspector__muted">尚无成员记录自己的关系</p>
        ) : (
          <ul className="network-inspector__known" aria-label="认识此人的成员">
            {acquaintances.map((a) => (
              <li key={a.id}>
                <Avatar name={a.name} initial={initialOf(a.name)} size="small" tone={a.id === currentUser.id ? 0 : 2} />
                <span className="network-inspector__known-name">
                  {a.name}
                  {a.id === currentUser.id && '（我）'}
                </span>
                {a.id === person.ownerId && <span className="network-inspector__owner-mark">主维护人</span>}
                <span className={`network-strength network-strength--${a.strength}`}>{strengthLabel(a.strength)}</span>
              </li>
            ))}
          </ul>
        )}
      </section>

      <section className="network-inspector__section" aria-labelledby="network-introducer-title">
        <h3 id="network-introducer-title">引荐来源</h3>
        {introducer ? (
          <p className="network-inspector__introducer">
            <button type="button" className="network-link" onClick={() => onOpenPerson(introducer.id)}>
              {introducer.name}
            </button>
            <span className="network-inspector__muted">由{introducer.ownerName}维护</span>
          </p>
        ) : (
          <p className="network-inspector__muted">待补充</p>
        )}
      </section>

      <section className="network-inspector__access" aria-label="联系方式">
        {access.protectedDetails ? <Lock size={16} aria-hidden="true" /> : <ShieldCheck size={16} aria-hidden="true" />}
        <div>
          <p>{access.text}</p>
          {access.hint && <p className="network-inspector__muted">{access.hint}</p>}
        </div>
        <button
          type="button"
          className="button button--small"
          disabled={accessBusy || access.pending}
          onClick={() => (access.opensRecord ? onOpenPerson(person.id) : onAccess(person))}
        >
          {access.button}
        </button>
      </section>

      <div className="network-inspector__actions">
        <button type="button" className="button" onClick={() => onRecordContact(person)}>
          <MessageSquarePlus size={16} aria-hidden="true" />
          记录联系
        </button>
        <button type="button" className="button" onClick={() => onCreateFollowUp(person.id)}>
          <CalendarPlus size={16} aria-hidden="true" />
          创建跟进
        </button>
      </div>
      <button type="button" className="network-link network-inspector__full" onClick={() => onOpenPerson(person.id)}>
        查看完整档案 →
      </button>
    </section>
  );
}

export interface MyFollowUpsPanelProps {
  followUps: ReadonlyArray<NetworkFollowUp>;
  onOpen: () => void;
  onAdd: () => void;
}

/** The signed-in member's open follow-ups, in the service's order. */
export function MyFollowUpsPanel({ followUps, onOpen, onAdd }: MyFollowUpsPanelProps) {
  return (
    <section className="panel network-followups" aria-labelledby="network-followups-title">
      <h2 id="network-followups-title">我的待跟进 {followUps.length}</h2>
      {followUps.length === 0 ? (
        <p className="network-inspector__muted">暂无待跟进事项</p>
      ) : (
        <ul className="network-followups__list">
          {followUps.map((f) => (
            <li key={f.id}>
              <button type="button" className="network-followups__entry" onClick={onOpen}>
                <span className="network-followups__title">
                  {f.personName} · {f.title}
                </span>
                <span className="network-followups__due">{dueText(f)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      <button type="button" className="network-link" onClick={onAdd}>
        添加跟进 →
      </button>
    </section>
  );
}
