// The interface proper, evaluated after the entry module has asked its first question.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { AuthGate } from './features/auth/AuthGate';
import './styles.css';
import './components/components.css';

const mount = document.getElementById('root');
if (!mount) throw new Error('Missing #root application mount');

createRoot(mount).render(
  <StrictMode>
    <AuthGate />
  </StrictMode>,
);
