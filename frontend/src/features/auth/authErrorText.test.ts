// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { RequestError } from '../../bridge/requestError';
import { authErrorText } from './authErrorText';

describe('authErrorText', () => {
  it.each([
    ['coded failure', '[CV_CREDENTIALS]', '用户名或密码错误\n请检查输入；如仍无法登录，请联系团队管理员核对账号状态或重置密码。\n错误码：CV_CREDENTIALS'],
    ['RequestError', new RequestError('CV_CONFIG_INVALID'), new RequestError('CV_CONFIG_INVALID').message],
    ['wrong credentials inside a text', 'login: 用户名或密码错误 (401)', '用户名或密码错误'],
    ['short password', new Error('密码至少需要 8 个字符'), '密码至少需要 8 个字符'],
    ['short new password', '新密码至少需要 8 个字符', '密码至少需要 8 个字符'],
    ['wrong current password', '当前密码不正确', '当前密码不正确'],
    ['same new password', '新密码不能与当前密码相同', '新密码不能与当前密码相同'],
    ['username length', '用户名需要 3 到 64 个字符', '用户名需要 3 到 64 个字符'],
    ['exact message', '团队名称不能为空', '团队名称不能为空'],
    ['exact message after "Error:"', 'Error:  姓名不能为空', '姓名不能为空'],
    ['exact message with more text', '姓名不能为空，请重试', '操作未完成，请稍后重试'],
    ['connection message', '无法连接团队服务', '未能连接团队服务，请检查网络后重试；此错误未提供具体分类。'],
    ['workspace already exists', '团队已经完成初始化', '操作未完成，请稍后重试'],
    ['raw library text', 'TypeError: Failed to fetch', '操作未完成，请稍后重试'],
    ['code inside the text', '失败 [CV_TIMEOUT]', '操作未完成，请稍后重试'],
    ['undefined', undefined, '操作未完成，请稍后重试'],
  ])('%s', (_name, error, text) => {
    expect(authErrorText(error)).toBe(text);
  });
});
