import { LoaderCircle } from 'lucide-react';
import { useCallback, useEffect } from 'react';
import { AcknowledgeUpdateLaunch, LogoutIdentity } from '../../bridge/backend';
import type { AuthState } from '../../bridge/records';
import { NetworkLogo } from '../../components/NetworkLogo';
import { useLoad } from '../../hooks/useLoad';
import { AppRouter } from '../../shell/AppRouter';
import { AuthPage } from './AuthPage';
import { takeAuthState } from './authStateAtStart';
import { authErrorText } from './authErrorText';
import { PasswordChangeScreen } from './PasswordChangeScreen';
import { SignInScreen } from './SignInScreen';
import { WorkspaceSetupScreen } from './WorkspaceSetupScreen';

const SIGNED_OUT: AuthState = { setupRequired: false, authenticated: false };

/**
 * Root of the interface: asks who is signed in and shows workspace creation,
 * sign-in, the forced password change or the application frame.
 */
export function AuthGate() {
  const auth = useLoad(takeAuthState, []);
  const setState = auth.setData;
  // A failed first answer counts as signed out, with its text on the form.
  const state: AuthState | null = auth.loading ? null : (auth.data ?? SIGNED_OUT);
  const initialError = auth.error ? authErrorText(auth.error) : '';

  // A freshly installed version waits for this to confirm it started; it is
  // sent for every new gate state and its outcome does not matter here.
  useEffect(() => {
    if (state === null) return;
    AcknowledgeUpdateLaunch().catch(() => undefined);
  }, [state]);

  const signOut = useCallback(async () => {
    await LogoutIdentity();
    setState({ ...SIGNED_OUT });
  }, [setState]);

  if (state === null) {
    return (
      <div className="loading-screen" role="status" aria-busy="true">
        <NetworkLogo size={44} />
        <LoaderCircle className="spin" size={22} aria-hidden="true" />
        <p>正在连接团队工作区…</p>
      </div>
    );
  }

  if (!state.authenticated || !state.user) {
    return (
      <AuthPage>
        {state.setupRequired ? (
          <WorkspaceSetupScreen onCreated={setState} />
        ) : (
          <SignInScreen initialError={initialError} onSignedIn={setState} />
        )}
      </AuthPage>
    );
  }

  if (state.user.mustChangePassword) {
    return (
      <AuthPage>
        <PasswordChangeScreen onChanged={() => setState({ ...SIGNED_OUT })} />
      </AuthPage>
    );
  }

  return <AppRouter user={state.user} onSignOut={signOut} />;
}
