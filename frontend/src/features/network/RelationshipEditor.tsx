import { RotateCcw, Search, X } from 'lucide-react';
import { useEffect, useId, useRef, useState } from 'react';
import { GetPersonalRelationship, SavePersonalRelationship } from '../../bridge/backend';
import type { NetworkMember, NetworkPerson, PersonalRelationship } from '../../bridge/records';
import { ActionDrawer } from '../../components/ActionDrawer';
import { Avatar } from '../../components/Avatar';
import { FormField } from '../../components/FormField';
import { unsavedMark } from '../../components/openSurface';
import { SelectField } from '../../components/SelectField';
import { ToggleGroup } from '../../components/ToggleGroup';
import { failureText } from '../../lib/failureText';
import {
  INTRODUCED_SOURCE,
  PRIVATE_NOTE_MAX,
  STRENGTHS,
  codePointCount,
  companyLine,
  initialOf,
  introducerMatches,
  relationshipChanged,
  sourceOptions,
  todayValue,
  withSource,
} from './networkRules';

export interface RelationshipFieldsProps {
  value: PersonalRelationship;
  onChange: (next: PersonalRelationship) => void;
  /** Everyone who may be named as introducer (the edited contact is left out here). */
  people: ReadonlyArray<NetworkPerson>;
  disabled: boolean;
}

/** The fields of one's own relationship to a contact. */
export function RelationshipFields({ value, onChange, people, disabled }: RelationshipFieldsProps) {
  const [search, setSearch] = useState('');
  const [open, setOpen] = useState(false);
  const listId = useId();
  const introducer = value.introducerId ? people.find((p) => p.id === value.introducerId) : undefined;
  const matches = open ? introducerMatches(people, value.personId, search.trim() === '' ? '' : search) : [];
  const noteCount = codePointCount(value.privateNote);

  return (
    <div className="relationship-fields">
      <FormField label="熟悉程度" required group hint="按你与对方的实际关系选择">
        <ToggleGroup
          label="熟悉程度"
          className="toggle-group--segmented"
          options={STRENGTHS}
          value={value.strength}
          onSelect={(strength) => onChange({ ...value, strength })}
          disabled={disabled}
        />
      </FormField>

      <FormField label="认识方式">
        <SelectField
          value={value.source}
          options={sourceOptions(value.source).map((s) => ({ value: s, label: s === '' ? '请选择' : s }))}
          onChange={(source) => onChange(withSource(value, source))}
          disabled={disabled}
        />
      </FormField>

      {value.source === INTRODUCED_SOURCE && (
        <FormField label="介绍人" hint="未确定时可稍后补充" htmlFor={`${listId}-search`}>
          {introducer ? (
            <div className="relationship-fields__introducer">
              <Avatar name={introducer.name} initial={initialOf(introducer.name)} size="small" />
              <span>
                <strong>{introducer.name}</strong>
                {introducer.company && <span className="relationship-fields__muted"> {introducer.company}</span>}
              </span>
              <button
                type="button"
                className="icon-button"
                aria-label="移除介绍人"
                disabled={disabled}
                onClick={() => onChange({ ...value, introducerId: '' })}
              >
                <X size={16} aria-hidden="true" />
              </button>
            </div>
          ) : (
            <div className="relationship-fields__search">
              <span className="relationship-fields__search-box">
                <Search size={16} aria-hidden="true" />
                <input
                  id={`${listId}-search`}
                  type="search"
                  placeholder="搜索人脉姓名或组织"
                  value={search}
                  disabled={disabled}
                  role="combobox"
                  aria-expanded={open}
                  aria-controls={listId}
                  aria-autocomplete="list"
                  onFocus={() => setOpen(true)}
                  onChange={(e) => {
                    setSearch(e.target.value);
                    setOpen(true);
                  }}
                  onKeyDown={(e) => {
                    if (e.key === 'Escape' && open) {
                      e.stopPropagation();
                      setOpen(false);
                    }
                  }}
                />
              </span>
              {open && (
                <ul id={listId} className="relationship-fields__results" role="listbox" aria-label="介绍人候选">
                  {matches.length === 0 ? (
                    <li className="relationship-fields__none" role="option" aria-selected={false} aria-disabled="true">
                      没有匹配的人脉
                    </li>
                  ) : (
                    matches.map((p) => (
                      <li
                        key={p.id}
                        role="option"
                        aria-selected={false}
                        tabIndex={-1}
                        onMouseDown={(e) => e.preventDefault()}
                        onClick={() => {
                          onChange({ ...value, introducerId: p.id });
                          setSearch('');
                          setOpen(false);
                        }}
                        onKeyDown={(e) => {
                          if (e.key === 'Enter' || e.key === ' ') {
                            e.preventDefault();
                            onChange({ ...value, introducerId: p.id });
                            setSearch('');
                            setOpen(false);
                          }
                        }}
                      >
                        <span>{p.name}</span>
                        {p.company && <span className="relationship-fields__muted">{p.company}</span>}
                      </li>
                    ))
                  )}
                </ul>
              )}
            </div>
          )}
        </FormField>
      )}

      <FormField label="认识时间（选填）">
        <input
          type="date"
          value={value.metOn}
          max={todayValue()}
          disabled={disabled}
          onChange={(e) => onChange({ ...value, metOn: e.target.value })}
        />
      </FormField>

      <FormField label="给自己的备注（选填）" hint={`仅自己可见 · ${noteCount} / ${PRIVATE_NOTE_MAX}`}>
        <textarea
          rows={4}
          value={value.privateNote}
          placeholder="记录你与对方的认识经过"
          disabled={disabled}
          onChange={(e) => {
            const text = e.target.value;
            // At most 500 code points; a paste beyond it is cut there.
            onChange({ ...value, privateNote: codePointCount(text) > PRIVATE_NOTE_MAX ? Array.from(text).slice(0, PRIVATE_NOTE_MAX).join('') : text });
          }}
        />
      </FormField>
    </div>
  );
}

export interface RelationshipEditorProps {
  person: NetworkPerson;
  currentUser: NetworkMember;
  people: ReadonlyArray<NetworkPerson>;
  onClose: () => void;
  /** After a successful save; the page closes its drawers. */
  onSaved: (record: PersonalRelationship) => void;
}

/**
 * The signed-in member's own relationship to one contact, loaded on opening
 * and written back whole. Mount it afresh (keyed by the contact) for each one.
 */
export function RelationshipEditor({ person, currentUser, people, onClose, onSaved }: RelationshipEditorProps) {
  const [loaded, setLoaded] = useState<PersonalRelationship | undefined>();
  const [edited, setEdited] = useState<PersonalRelationship | undefined>();
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const sequence = useRef(0);

  async function load() {
    const mine = ++sequence.current;
    setError('');
    try {
      const record = await GetPersonalRelationship(person.id);
      if (mine !== sequence.current) return;
      setLoaded(record);
      setEdited(record);
    } catch (failure) {
      if (mine === sequence.current) setError(failureText(failure, '读取关系记录失败'));
    }
  }

  useEffect(() => {
    void load();
    return () => {
      sequence.current += 1;
    };
    // One load per opening; the drawer is keyed by contact.
  }, []);

  const dirty = loaded !== undefined && edited !== undefined && relationshipChanged(loaded, edited);

  async function save() {
    if (!edited || saving) return;
    setSaving(true);
    setError('');
    try {
      const record = await SavePersonalRelationship(edited);
      onSaved(record);
    } catch (failure) {
      setError(failureText(failure, '保存关系失败'));
      setSaving(false);
    }
  }

  const line = companyLine(person);
  return (
    <ActionDrawer
      title={`我与${person.name}的关系`}
      subtitle={`成员：${currentUser.name}（我）`}
      busy={saving}
      onClose={onClose}
      discardQuestion={dirty ? '放弃尚未保存的关系？' : undefined}
      onSubmit={() => void save()}
      className="relationship-editor"
      footer={(requestClose) => (
        <>
          <button type="button" className="button" onClick={requestClose} disabled={saving}>
            取消
          </button>
          <button type="submit" className="button button--primary" disabled={saving || !loaded}>
            {saving ? '保存中…' : '保存关系'}
          </button>
        </>
      )}
    >
      <div className="relationship-editor__body" {...unsavedMark(dirty)}>
        <div className="relationship-editor__who">
          <Avatar name={person.name} initial={initialOf(person.name)} size="medium" />
          <div>
            <p className="relationship-editor__name">{person.name}</p>
            {line && <p className="relationship-fields__muted">{line}</p>}
            <p className="relationship-fields__muted">主维护人：{person.ownerName}</p>
          </div>
        </div>
        <p className="relationship-editor__note">保存后，团队可看到你认识此人及熟悉程度。</p>
        {error && (
          <div className="form-alert" role="alert">
            <span>{error}</span>
            {!loaded && (
              <button type="button" className="button button--small" onClick={() => void load()}>
                <RotateCcw size={14} aria-hidden="true" />
                重新加载
              </button>
            )}
          </div>
        )}
        {edited ? (
          <RelationshipFields value={edited} onChange={setEdited} people={people} disabled={saving} />
        ) : (
          !error && (
            <p className="relationship-editor__loading" role="status">
              正在读取你的关系记录…
            </p>
          )
        )}
        <p className="relationship-editor__note">保存关系不会改变主维护人或联系方式权限。</p>
      </div>
    </ActionDrawer>
  );
}
