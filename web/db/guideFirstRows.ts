// The first row of each language's guide: all that the group list needs to
// know the guide groups by at every start. The guide's other rows come with
// its first write (guidePhraseTexts.ts), which a start with the guide already
// in its database never loads.
export type GuideLocale = 'zh-CN' | 'en' | 'zh-TW' | 'ko' | 'ja'

export const GUIDE_FIRST_ROWS: Record<GuideLocale, string> = {
  'zh-CN': '邮箱注册 · 登录 · 找回密码',
  en: 'Email Registration · Login · Password Recovery',
  'zh-TW': '郵箱註冊 · 登入 · 找回密碼',
  ko: '이메일 등록 · 로그인 · 비밀번호 찾기',
  ja: 'メール登録 · ログイン · パスワード復旧',
}

// The order in which the guide's groups are written.
export const GUIDE_LOCALES: GuideLocale[] = ['zh-CN', 'en', 'zh-TW', 'ko', 'ja']

// A language without a guide of its own takes the simplified Chinese one.
export function guideLocaleOf(locale: string): GuideLocale {
  return (GUIDE_LOCALES as string[]).includes(locale) ? (locale as GuideLocale) : 'zh-CN'
}
