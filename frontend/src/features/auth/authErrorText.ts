// Display text of a failure on the account screens. Coded failures keep their
// three-line message; known service messages are shown in a fixed form; any
// other text is replaced by a neutral line, so raw library errors never reach
// the sign-in page.

import { reasonText, toRequestError } from '../../bridge/requestError';

const EXACT_MESSAGES = ['用户名不能为空', '成员姓名不能为空', '姓名不能为空', '团队名称不能为空', '请输入当前密码'];

export function authErrorText(error: unknown): string {
  const coded = toRequestError(error);
  if (coded) return coded.message;
  const text = reasonText(error) ?? String(error);
  if (text.includes('用户名或密码错误')) return '用户名或密码错误';
  if (text.includes('至少需要 8 个字符')) return '密码至少需要 8 个字符';
  if (text.includes('当前密码不正确')) return '当前密码不正确';
  if (text.includes('新密码不能与当前密码相同')) return '新密码不能与当前密码相同';
  if (text.includes('3 到 64')) return '用户名需要 3 到 64 个字符';
  const bare = text.replace(/^\s*(?:Error:)?\s*/, '').trim();
  if (EXACT_MESSAGES.includes(bare)) return bare;
  if (text.includes('连接团队服务')) return '未能连接团队服务，请检查网络后重试；此错误未提供具体分类。';
  return '操作未完成，请稍后重试';
}
