// Coded failures from the back end arrive as the text "[CV_...]". This module
// recognises them and turns them into a ready-to-show error: a fixed title, a
// hint the user can act on, and the code itself on a third line.

export interface FailureMessage {
  title: string;
  hint: string;
}

export const failureMessageTable: Readonly<Record<string, FailureMessage>> = Object.freeze({
  CV_DNS_FAILED: {
    title: '无法解析团队服务域名',
    hint: '请检查网络或 DNS 设置，可换用手机热点重试。',
  },
  CV_TIMEOUT: {
    title: '等待团队服务响应超时',
    hint: '请检查网络后重试；如果刚才在保存数据，请先核对结果，避免重复提交。',
  },
  CV_CERTIFICATE: {
    title: '无法验证团队服务的安全证书',
    hint: '请检查电脑日期和时间；仍失败时联系管理员，请勿忽略证书警告。',
  },
  CV_TLS_FAILED: {
    title: '无法建立安全连接',
    hint: '请检查系统版本及代理或网络安全软件设置，必要时换网络重试。',
  },
  CV_CONNECTION_REFUSED: {
    title: '团队服务连接被拒绝',
    hint: '请联系管理员检查服务地址、端口和服务运行状态。',
  },
  CV_NETWORK_UNREACHABLE: {
    title: '当前网络无法到达团队服务',
    hint: '请检查网络、代理或 VPN 设置，可换用手机热点重试。',
  },
  CV_CONNECTION_INTERRUPTED: {
    title: '与团队服务的连接中断',
    hint: '请检查网络；如果刚才在保存数据，请先核对结果，避免重复提交。',
  },
  CV_NETWORK_FAILED: {
    title: '未能完成与团队服务的连接',
    hint: '请检查网络、代理或 VPN 设置；持续失败时将此错误码和发生时间告知管理员。',
  },
  CV_CANCELLED: {
    title: '请求已取消',
    hint: '如需继续，请重新操作。',
  },
  CV_RATE_LIMITED: {
    title: '操作过于频繁，服务暂时限制了请求',
    hint: '请稍后再试，避免连续点击；同一网络下的请求也可能共用限额。',
  },
  CV_SERVICE_FAILED: {
    title: '团队服务暂时不可用',
    hint: '服务端或网关返回异常。请稍后再试，持续出现时联系管理员。',
  },
  CV_SERVICE_TIMEOUT: {
    title: '团队服务或网关处理超时',
    hint: '请稍后再试；如果刚才在保存数据，请先核对结果，避免重复提交。',
  },
  CV_ENDPOINT_MISSING: {
    title: '当前服务地址不支持此接口',
    hint: '请确认使用官方最新版客户端，并联系管理员核对服务地址及版本。',
  },
  CV_REDIRECT_BLOCKED: {
    title: '团队服务返回了异常跳转',
    hint: '为保护账号信息，客户端没有跟随跳转。请联系管理员核对服务地址。',
  },
  CV_RESPONSE_INVALID: {
    title: '未能读取有效的团队服务响应',
    hint: '响应可能不完整或格式异常。请稍后再试；保存操作请先核对结果。',
  },
  CV_REQUEST_INVALID: {
    title: '请求内容未被接受',
    hint: '请检查填写内容后重试；若仍失败，请确认客户端版本并联系管理员。',
  },
  CV_CONFIG_INVALID: {
    title: '团队服务地址配置无效',
    hint: '请联系管理员检查客户端的服务器配置，勿在地址中填写账号或密码。',
  },
  CV_CREDENTIALS: {
    title: '用户名或密码错误',
    hint: '请检查输入；如仍无法登录，请联系团队管理员核对账号状态或重置密码。',
  },
  CV_SESSION_EXPIRED: {
    title: '登录状态已失效',
    hint: '请重新登录后继续。',
  },
  CV_FORBIDDEN: {
    title: '没有执行此操作的权限',
    hint: '请联系团队管理员或对应负责人。',
  },
  CV_PASSWORD_CHANGE_REQUIRED: {
    title: '请先修改初始密码',
    hint: '完成首次登录的密码修改后，才能使用业务功能。',
  },
  CV_CREDENTIAL_STORE: {
    title: '无法访问系统钥匙串中的登录状态',
    hint: '请检查钥匙串是否解锁、是否允许Corvane访问，再重新登录；这不是账号密码错误。',
  },
});

/** Shown for a well-formed code this build does not know (a newer back end). */
export const failureFallbackMessage: FailureMessage = Object.freeze({
  title: '请求未能完成',
  hint: '请更新客户端；仍失败时将发生时间告知管理员。',
});

/** A recognised coded failure; `message` is title, hint and code on three lines. */
export class RequestError extends Error {
  readonly code: string;
  readonly title: string;
  readonly hint: string;

  constructor(code: string) {
    const known = Object.prototype.hasOwnProperty.call(failureMessageTable, code)
      ? failureMessageTable[code]
      : undefined;
    const { title, hint } = known ?? failureFallbackMessage;
    super(`${title}\n${hint}\n错误码：${code}`);
    this.name = 'RequestError';
    this.code = code;
    this.title = title;
    this.hint = hint;
  }
}

// Anchored at the start: a bracketed code quoted further inside a service
// message is that message's text, not a failure of ours.
const CODED_FAILURE = /^(?:Error:\s*)?\[(CV_[A-Z_]{1,48})\]/;

/** The text a rejection reason carries, if any. */
export function reasonText(reason: unknown): string | undefined {
  if (reason instanceof Error) return reason.message;
  if (typeof reason === 'string') return reason;
  if (reason !== null && typeof reason === 'object' && 'message' in reason) {
    const message = (reason as { message: unknown }).message;
    if (typeof message === 'string') return message;
  }
  return undefined;
}

/** The RequestError for a coded failure, or undefined when `reason` carries no code. */
export function toRequestError(reason: unknown): RequestError | undefined {
  if (reason instanceof RequestError) return reason;
  const text = reasonText(reason);
  if (text === undefined) return undefined;
  const match = CODED_FAILURE.exec(text);
  return match?.[1] ? new RequestError(match[1]) : undefined;
}
