import { Plus } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { ListTeamMembers } from '../../bridge/backend';
import type { Principal, TeamMember } from '../../bridge/records';
import { CreateMemberDrawer, useCreateMember } from './CreateMemberDrawer';
import { MemberActionDialog } from './MemberActionDialog';
import { MemberDirectory } from './MemberDirectory';
import { initialDirectory, memberCounts, memberErrorText, type DirectoryState, type MemberAction } from './teamRules';
import './team.css';

/**
 * Where an administrator runs the team's accounts. The route shows it only
 * to administrators; the service refuses everyone else anyway.
 */
export function TeamMembersPage({ user }: { user: Principal }) {
  const [members, setMembers] = useState<TeamMember[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState('');
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [pending, setPending] = useState<{ member: TeamMember; action: MemberAction } | null>(null);
  const [directory, setDirectory] = useState<DirectoryState>(initialDirectory);
  const sequence = useRef(0);
  const live = useRef(true);

  async function load() {
    const mine = ++sequence.current;
    setLoading(true);
    setError('');
    try {
      const list = (await ListTeamMembers()) ?? [];
      if (!live.current || mine !== sequence.current) return;
      setMembers(list);
    } catch (failure) {
      if (!live.current || mine !== sequence.current) return;
      setError(memberErrorText(failure));
    }
    setLoading(false);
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

  const create = useCreateMember((created) => {
    setMembers((current) => [...current, created]);
    setDrawerOpen(false);
  });

  const counts = memberCounts(members);
  return (
    <section className="page team-page" aria-labelledby="team-title">
      <header className="page__header">
        <div>
          <h1 id="team-title" className="page__title">
            团队与成员
          </h1>
          <p className="page__subtitle">由管理员创建团队账号，管理角色与登录状态</p>
        </div>
        <button type="button" className="button button--primary" onClick={() => setDrawerOpen(true)}>
          <Plus size={16} aria-hidden="true" />
          添加成员
        </button>
      </header>

      <section className="member-summary" aria-label="成员汇总">
        {[
          ['团队成员', counts.total],
          ['管理员', counts.admins],
          ['普通成员', counts.members],
          ['启用中的账号', counts.active],
        ].map(([label, value]) => (
          <div key={label} className="member-summary__item panel">
            <span className="member-summary__label">{label}</span>
            <strong className="member-summary__value">{value}</strong>
          </div>
        ))}
      </section>

      <MemberDirectory
        members={members}
        currentUserId={user.userId}
        loading={loading}
        error={error}
        state={directory}
        onStateChange={setDirectory}
        onRetry={() => void load()}
        onAction={(member, action) => setPending({ member, action })}
      />

      {drawerOpen && <CreateMemberDrawer state={create} onClose={() => setDrawerOpen(false)} />}
      {pending && (
        <MemberActionDialog
          key={`${pending.member.userId}-${pending.action}`}
          member={pending.member}
          action={pending.action}
          onClose={() => setPending(null)}
          onDone={() => {
            setPending(null);
            void load();
          }}
        />
      )}
    </section>
  );
}
