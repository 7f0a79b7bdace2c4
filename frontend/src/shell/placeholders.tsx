/** Stand-in for a screen that is not built yet: its navigation label only. */
export function PlaceholderPage({ title }: { title: string }) {
  return (
    <section className="placeholder-page" aria-labelledby="placeholder-page-title">
      <h1 id="placeholder-page-title">{title}</h1>
    </section>
  );
}

