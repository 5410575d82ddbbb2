// A guest's guide in the shipped program: the group of the interface
// language comes first, and after a change of language (in the settings
// page) that language's group does. The Traditional and the Simplified
// Chinese group carry their script in their names.
import { test } from 'node:test';
import { rmSync } from 'node:fs';
import { makeHome, startHost } from './harness.mjs';
import { chooseOption } from './support/select.mjs';

const byTestId = (id) => `[data-testid=${id}]`;
const exists = (selector) => `!!document.querySelector(${JSON.stringify(selector)})`;
// The first group on the phrase page: its name and its first phrase's text.
const FIRST_GROUP = `(() => {
  const section = document.querySelector('[data-group-id]')
  if (!section) return null
  return {
    name: section.querySelector('[data-testid=group-name]')?.textContent.trim(),
    text: section.querySelector('[data-phrase-id] [data-testid=text]')?.textContent.trim(),
  }
})()`;

async function chooseLanguage(host, value) {
  await host.click(byTestId('settings-button'));
  await host.waitFor(exists(byTestId('language')));
  await chooseOption(host, byTestId('language'), value);
  await host.click(byTestId('settings-close'));
  await host.waitFor(exists('[data-group-id]'));
}

const firstGroupIs = (host, name, text) =>
  host.waitFor(`(() => { const g = ${FIRST_GROUP}; return g?.name === ${JSON.stringify(name)} && g.text === ${JSON.stringify(text)} })()`, {
    timeoutMs: 15000,
  });

test('the guide group of the interface language comes first, and follows a change of language', async (t) => {
  const home = makeHome();
  t.after(() => rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }));
  const host = await startHost({ home });
  t.after(() => host.stop());
  await firstGroupIs(host, 'User Guide', 'Email Registration · Login · Password Recovery');

  await chooseLanguage(host, 'ko');
  await firstGroupIs(host, '사용 가이드', '이메일 등록 · 로그인 · 비밀번호 찾기');
  await chooseLanguage(host, 'zh-TW');
  await firstGroupIs(host, '操作指南（繁體）', '郵箱註冊 · 登入 · 找回密碼');
  await chooseLanguage(host, 'zh-CN');
  await firstGroupIs(host, '操作指南（简体）', '邮箱注册 · 登录 · 找回密码');
  await chooseLanguage(host, 'ko');
  await firstGroupIs(host, '사용 가이드', '이메일 등록 · 로그인 · 비밀번호 찾기');
});
