import { ShieldCheck } from 'lucide-react';
import type { Person } from '../../bridge/records';
import { filledOr } from './peopleRules';

export interface ProtectedContactCardProps {
  person: Pick<Person, 'phone' | 'wechat' | 'email' | 'contactAccess'>;
  onRequest: () => void;
}

/** The person's phone, WeChat and e-mail, and the way to ask for them when they are protected. */
export function ProtectedContactCard({ person, onRequest }: ProtectedContactCardProps) {
  const access = person.contactAccess;
  const isProtected = access?.level === 'protected';
  const pending = access?.requestStatus === 'pending';
  const rows = [
    { label: '手机号', value: person.phone },
    { label: '微信', value: person.wechat },
    { label: '邮箱', value: person.email },
  ];
  return (
    <section className="detail-card panel" aria-labelledby="contact-card-title">
      <header className="detail-card__header">
        <h2 id="contact-card-title" className="detail-card__title">
          联系方式
        </h2>
        {isProtected && (
          <span className="protected-badge">
            <ShieldCheck size={14} aria-hidden="true" />
            受权限保护
          </span>
        )}
      </header>
      <dl className="detail-list">
        {rows.map((row) => (
          <div key={row.label} className="detail-list__row">
            <dt>{row.label}</dt>
            <dd>{filledOr(row.value)}</dd>
          </div>
        ))}
      </dl>
      {isProtected && (
        <div className="contact-card__request">
          <button type="button" className="button button--block-small" disabled={pending} onClick={onRequest}>
            {pending ? '等待负责人处理' : '申请查看联系方式'}
          </button>
          <p className="detail-card__note">
            {pending ? `申请已提交给${access.ownerName || '联系人负责人'}` : '负责人通过后可查看；管理员可直接查看。'}
          </p>
          <p className="detail-card__foot">联系方式的查看、授权与撤销都会记录</p>
        </div>
      )}
    </section>
  );
}
