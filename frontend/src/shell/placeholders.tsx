import { ModalDialog } from '../components/ModalDialog';

/** Stand-in for a screen that is not built yet: its navigation label only. */
export function PlaceholderPage({ title }: { title: string }) {
  return (
    <section className="placeholder-page" aria-labelledby="placeholder-page-title">
      <h1 id="placeholder-page-title">{title}</h1>
    </section>
  );
}

/** Stand-in for a global dialog that is not built yet. */
export function PlaceholderDialog({ title, onClose }: { title: string; onClose: () => void }) {
  return <ModalDialog title={title} onClose={onClose} />;
}
