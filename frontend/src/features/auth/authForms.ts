// Checks the account forms make before sending anything. Each returns the
// first failing message and which field it concerns, or undefined.

export interface FormProblem<Field extends string> {
  message: string;
  fields: Field[];
}

function characters(text: string): number {
  return Array.from(text).length;
}

export type SignInField = 'username' | 'password';

export function checkSignIn(username: string, password: string): FormProblem<SignInField> | undefined {
  const fields: SignInField[] = [];
  if (!username.trim()) fields.push('username');
  if (!password) fields.push('password');
  return fields.length ? { message: '请输入用户名和密码', fields } : undefined;
}

export type SetupField = 'workspaceName' | 'displayName' | 'username' | 'password';

export interface SetupValues {
  workspaceName: string;
  displayName: string;
  username: string;
  password: string;
}

export function checkSetup(values: SetupValues): FormProblem<SetupField> | undefined {
  if (!values.workspaceName.trim()) return { message: '团队名称不能为空', fields: ['workspaceName'] };
  if (!values.displayName.trim()) return { message: '姓名不能为空', fields: ['displayName'] };
  if (characters(values.username.trim()) < 3) return { message: '用户名需要 3 到 64 个字符', fields: ['username'] };
  if (characters(values.password) < 8) return { message: '密码至少需要 8 个字符', fields: ['password'] };
  return undefined;
}

export type PasswordChangeField = 'newPassword' | 'confirmPassword';

export function checkPasswordChange(
  newPassword: string,
  confirmPassword: string,
): FormProblem<PasswordChangeField> | undefined {
  if (characters(newPassword) < 8) return { message: '新密码至少需要 8 个字符', fields: ['newPassword'] };
  if (confirmPassword !== newPassword) return { message: '两次输入的新密码不一致', fields: ['confirmPassword'] };
  return undefined;
}
