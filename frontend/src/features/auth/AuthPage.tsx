import type { ReactNode } from 'react';
import { BrandPanel } from './BrandPanel';

/** Full-window account page: the brand panel and one account form. */
export function AuthPage({ children }: { children: ReactNode }) {
  return (
    <div className="auth-page">
      <BrandPanel />
      <section className="auth-page__cards" aria-label="账号访问">
        <div className="auth-card">{children}</div>
      </section>
    </div>
  );
}

export function AuthHeading({ title, subtitle }: { title: string; subtitle: string }) {
  return (
    <header className="auth-card__header">
      <h2 className="auth-card__title">{title}</h2>
      <p className="auth-card__subtitle">{subtitle}</p>
    </header>
  );
}

export function AuthErrorLine({ text }: { text: string }) {
  if (!text) return null;
  return (
    <p className="auth-error" role="alert">
      {text}
    </p>
  );
}
