// First, so that the session question is on its way while the rest loads.
import './features/auth/askAtStart';

// Everything else is evaluated on a later turn: the bridge sends a call on the
// next turn of the promise queue, and that turn now comes before React and the
// screens' modules run instead of after them. It stays in this one script.
void import('./mount');
