import { Plus, RotateCcw } from 'lucide-react';
import { useCallback, useMemo, useState } from 'react';
import { CreateFollowUp, GetNetwork, GetPerson } from '../../bridge/backend';
import { notifyEngagementChanged, openQuickRecord } from '../../bridge/events';
import type { NetworkPerson, NetworkWorkspace, Person } from '../../bridge/records';
import { SelectField } from '../../components/SelectField';
import { ToggleGroup } from '../../components/ToggleGroup';
import { useLoad } from '../../hooks/useLoad';
import { failureText } from '../../lib/failureText';
import { hrefFor, navigateTo } from '../../shell/routeTable';
import { ContactAccessRequestDrawer } from '../contact-access';
import { CreateFollowUpDrawer } from '../followups';
import { PersonCreateDrawer } from '../people';
import { NetworkGraph } from './NetworkGraph';
import { MyFollowUpsPanel, PersonInspector } from './PersonInspector';
import { RelationshipEditor } from './RelationshipEditor';
import {
  computeNetworkLayout,
  countText,
  edgeLabels,
  introducerOf,
  pickerCards,
  shownPerson,
  type NetworkScope,
} from './networkRules';
import './network.css';

const RELOAD_MS = 300_000;
const LOAD_FAILED = '读取关系网络失败';
const SCOPES = [
  { value: 'mine', label: '我维护的' },
  { value: 'team', label: '团队人脉' },
];

/**
 * "关系总览": who in the team knows whom, as cards on a canvas, with the
 * selected contact's maintainer, acquaintances and introducer, and the
 * actions to record one's own relationship, a contact or a follow-up.
 */
export function NetworkPage() {
  const { data: workspace, error, reload, setData } = useLoad(GetNetwork, [], {
    onEngagementChanged: 'quiet',
    intervalMs: RELOAD_MS,
  });
  const [scope, setScope] = useState<NetworkScope>('mine');
  const [owner, setOwner] = useState('');
  const [label, setLabel] = useState('');
  const [selectedId, setSelectedId] = useState('');
  const [editing, setEditing] = useState<NetworkPerson | null>(null);
  const [creating, setCreating] = useState(false);
  const [followUpFor, setFollowUpFor] = useState<string | null>(null);
  const [accessFor, setAccessFor] = useState<Person | null>(null);
  const [accessBusy, setAccessBusy] = useState(false);
  const [accessError, setAccessError] = useState('');

  const layout = useMemo(
    () => (workspace ? computeNetworkLayout(workspace, { scope, owner, label }) : undefined),
    [workspace, scope, owner, label],
  );
  const labels = useMemo(() => edgeLabels(workspace?.edges ?? null), [workspace]);
  const cards = useMemo(() => pickerCards(workspace?.people ?? null), [workspace]);
  const people = workspace?.people ?? [];
  const shown = layout ? shownPerson(layout, selectedId) : undefined;

  const select = useCallback((id: string) => setSelectedId(id), []);

  function closeAll() {
    setEditing(null);
    setCreating(false);
    setFollowUpFor(null);
    setAccessFor(null);
  }

  function changed() {
    closeAll();
    notifyEngagementChanged();
  }

  async function requestAccess(person: NetworkPerson) {
    setAccessBusy(true);
    setAccessError('');
    try {
      setAccessFor(await GetPerson(person.id));
    } catch (failure) {
      setAccessError(failureText(failure, '读取联系人失败'));
    } finally {
      setAccessBusy(false);
    }
  }

  function requested(personId: string) {
    // The request is pending now; the reload the event starts confirms it.
    setData((previous) => markPending(previous!, personId));
    changed();
  }

  function reloadAll() {
    setAccessError('');
    void reload(workspace ? { quiet: true } : undefined);
  }

  if (!workspace || !layout) {
    if (error) {
      return (
        <section className="page network-page network-page--failed" aria-label="关系总览">
          <p role="alert">{failureText(error, LOAD_FAILED)}</p>
          <button type="button" className="button" onClick={reloadAll}>
            <RotateCcw size={16} aria-hidden="true" />
            重新加载
          </button>
        </section>
      );
    }
    return (
      <section className="page network-page network-page--loading" aria-label="关系总览" aria-busy="true">
        <p role="status">正在读取关系网络…</p>
      </section>
    );
  }

  const alert = error ? failureText(error, LOAD_FAILED) : accessError;
  const me = workspace.currentUser;

  return (
    <section className="page network-page" aria-labelledby="network-page-title">
      <header className="page__header network-page__header">
        <div>
          <h1 id="network-page-title" className="page__title">
            关系总览
          </h1>
          <p className="page__subtitle">看清谁认识谁，让每次联系有据可循</p>
        </div>
        <button type="button" className="button button--primary" onClick={() => setCreating(true)}>
          <Plus size={16} aria-hidden="true" />
          新增人脉
        </button>
      </header>

      <div className="panel network-filters">
        <ToggleGroup
          label="人脉范围"
          className="toggle-group--segmented"
          options={SCOPES}
          value={scope}
          onSelect={(value) => {
            setScope(value as NetworkScope);
            setSelectedId('');
          }}
        />
        {scope === 'team' && (
          <SelectField
            label="维护成员"
            value={owner}
            options={[{ value: '', label: '全部维护成员' }, ...(workspace.members ?? []).map((m) => ({ value: m.id, label: m.name }))]}
            onChange={(value) => {
              setOwner(value);
              setSelectedId('');
            }}
          />
        )}
        <SelectField
          label="关系类型"
          value={label}
          options={[{ value: '', label: '全部关系类型' }, ...labels.map((l) => ({ value: l, label: l }))]}
          onChange={setLabel}
        />
        <span className="network-filters__count">{countText(scope, layout, workspace.members)}</span>
      </div>

      {alert && (
        <div className="network-alert" role="alert">
          <span>{alert}</span>
          <button type="button" className="button button--small" onClick={reloadAll}>
            <RotateCcw size={14} aria-hidden="true" />
            重新加载
          </button>
        </div>
      )}

      <div className="network-page__body">
        <NetworkGraph
          layout={layout}
          scope={scope}
          people={people}
          currentUserId={me.id}
          selectedId={shown?.id ?? ''}
          onSelect={select}
          onEditRelationship={setEditing}
          onCreate={() => setCreating(true)}
        />
        <aside className="network-page__side" aria-label="人脉详情">
          <PersonInspector
            person={shown}
            currentUser={me}
            introducer={shown ? introducerOf(workspace, shown.id) : undefined}
            accessBusy={accessBusy}
            onEditRelationship={setEditing}
            onAccess={(p) => void requestAccess(p)}
            onRecordContact={(p) => openQuickRecord({ personId: p.id, kind: 'contact' })}
            onCreateFollowUp={setFollowUpFor}
            onOpenPerson={(id) => navigateTo(hrefFor('person', id))}
          />
          <MyFollowUpsPanel
            followUps={workspace.followUps ?? []}
            onOpen={() => navigateTo(hrefFor('followups'))}
            onAdd={() => setFollowUpFor(shown?.id ?? '')}
          />
        </aside>
      </div>

      {editing && (
        <RelationshipEditor
          key={editing.id}
          person={editing}
          currentUser={me}
          people={people}
          onClose={() => setEditing(null)}
          onSaved={changed}
        />
      )}
      {creating && (
        <PersonCreateDrawer
          candidates={cards}
          onClose={() => setCreating(false)}
          onCreated={(person) => {
            setSelectedId(person.id);
            changed();
          }}
        />
      )}
      {followUpFor !== null && (
        <CreateFollowUpDrawer
          cards={cards}
          owners={[me.name]}
          presetPersonId={followUpFor}
          onSubmit={CreateFollowUp}
          onCreated={changed}
          onClose={() => setFollowUpFor(null)}
        />
      )}
      {accessFor && (
        <ContactAccessRequestDrawer
          key={accessFor.id}
          person={accessFor}
          open
          onClose={() => setAccessFor(null)}
          onRequested={(record) => requested(record.personId || accessFor.id)}
        />
      )}
    </section>
  );
}

function markPending(workspace: NetworkWorkspace, personId: string): NetworkWorkspace {
  return {
    ...workspace,
    people: (workspace.people ?? []).map((p) => (p.id === personId ? { ...p, access: 'pending' } : p)),
  };
}
