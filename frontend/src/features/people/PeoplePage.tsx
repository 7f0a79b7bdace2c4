import { Plus } from 'lucide-react';
import { useMemo, useState } from 'react';
import { ListPeople } from '../../bridge/backend';
import { toPersonCard, type PersonCard } from '../../bridge/helpers';
import type { ContactAccessRecord, Person } from '../../bridge/records';
import { Landscape } from '../../components/Landscape';
import { StatusMessage } from '../../components/StatusMessage';
import { useLoad } from '../../hooks/useLoad';
import { failureText } from '../../lib/failureText';
import { hrefFor, navigateTo } from '../../shell/routeTable';
import { ContactAccessRequestDrawer } from '../contact-access/ContactAccessRequestDrawer';
import { PeopleDirectory } from './PeopleDirectory';
import { PersonCreateDrawer } from './PersonCreateDrawer';
import './people.css';

interface PeopleList {
  cards: PersonCard[];
  /** The records behind the cards, for the contact-access state of a row. */
  people: Map<string, Person>;
}

async function loadPeople(): Promise<PeopleList> {
  const people = (await ListPeople()) ?? [];
  const now = Date.now();
  return { cards: people.map((person) => toPersonCard(person, now)), people: new Map(people.map((p) => [p.id, p])) };
}

function isProtected(person: Person | undefined): boolean {
  return person?.contactAccess?.level === 'protected' && person.contactAccess.requestStatus !== 'pending';
}

/** "#/people": the team's contacts, filterable and paged, with the drawer for a new one. */
export function PeoplePage() {
  const list = useLoad(loadPeople, []);
  const [creating, setCreating] = useState(false);
  const [requestFor, setRequestFor] = useState<Person | null>(null);
  const [message, setMessage] = useState('');
  const cards = useMemo(() => list.data?.cards ?? [], [list.data]);

  function created(person: Person) {
    list.setData((previous) => {
      const people = new Map(previous?.people);
      people.set(person.id, person);
      return { cards: [toPersonCard(person), ...(previous?.cards ?? [])], people };
    });
    setCreating(false);
    setMessage(`已保存联系人：${person.name}`);
  }

  function requested(record: ContactAccessRecord) {
    list.setData((previous) => {
      const people = new Map(previous?.people);
      const person = people.get(record.personId);
      if (person) {
        people.set(person.id, {
          ...person,
          contactAccess: { ...person.contactAccess, requestId: record.id, requestStatus: 'pending' },
        });
      }
      return { cards: previous?.cards ?? [], people };
    });
    setRequestFor(null);
    setMessage('联系方式查看申请已提交');
  }

  return (
    <section className="page people-page" aria-labelledby="people-page-title">
      <Landscape />
      <header className="page__header">
        <div>
          <h1 id="people-page-title" className="page__title">
            人脉管理
          </h1>
          <p className="page__subtitle">沉淀每一次连接，让重要关系持续生长</p>
        </div>
        <button type="button" className="button button--primary" onClick={() => setCreating(true)}>
          <Plus size={16} aria-hidden="true" />
          新增联系人
        </button>
      </header>
      <PeopleDirectory
        cards={cards}
        loading={list.loading}
        error={list.error === undefined ? '' : failureText(list.error, '读取联系人失败')}
        onRetry={() => void list.reload()}
        onOpen={(id) => navigateTo(hrefFor('person', id))}
        canRequestAccess={(id) => isProtected(list.data?.people.get(id))}
        onRequestAccess={(id) => setRequestFor(list.data?.people.get(id) ?? null)}
      />
      <StatusMessage message={message} onDismiss={() => setMessage('')} />
      {creating && <PersonCreateDrawer candidates={cards} onClose={() => setCreating(false)} onCreated={created} />}
      {requestFor && (
        <ContactAccessRequestDrawer person={requestFor} open onClose={() => setRequestFor(null)} onRequested={requested} />
      )}
    </section>
  );
}
