// The built-in guide for a guest: one group of thirteen short phrases per
// interface language, explaining how the program is used. Rows 1-4 have no
// title; rows 5-13 carry a title in one of the palette colours.

import { PALETTE_COLOR } from '../api/colors'
import { GUIDE_FIRST_ROWS, GUIDE_LOCALES, guideLocaleOf, type GuideLocale } from './guideFirstRows'

export { GUIDE_LOCALES, type GuideLocale }

export interface GuidePhrase {
  title: string
  text: string
  color: string | null
  groupName: string
}

// Title colours of rows 1-13, the same in every language.
const ROW_COLORS: (string | null)[] = [
  null,
  null,
  null,
  null,
  PALETTE_COLOR.green,
  PALETTE_COLOR.blue,
  PALETTE_COLOR.purple,
  PALETTE_COLOR.amber,
  PALETTE_COLOR.red,
  PALETTE_COLOR.sky,
  PALETTE_COLOR.mint,
  PALETTE_COLOR.orange,
  PALETTE_COLOR.pink,
]

interface GuideTexts {
  groupName: string
  // Thirteen [title, text] rows; the first four titles are empty.
  rows: [string, string][]
}

const TEXTS: Record<GuideLocale, GuideTexts> = {
  'zh-CN': {
    groupName: '操作指南（简体）',
    rows: [
      ['', GUIDE_FIRST_ROWS['zh-CN']],
      ['', '点击"+"进行话术预设，支持快捷键设置'],
      ['', '话术创建结构：① 类别（大类划分）→ ② 分组（细分集合）→ ③ 标题（内容标识）→ ④ 内容（具体文本）'],
      ['', '在搜索框输入关键词-快速找到相关话术'],
      ['鼠标左键单击话术', '复制到剪贴板'],
      ['鼠标左键双击话术', '自动发送到聊天框，请先将光标定位到输入框'],
      [
        'AI编辑优化',
        '在话术预设界面创建或编辑内容时，使用【AI编辑】优化整条话术，或选中部分内容进行纠错、润色、缩写、扩写或改写',
      ],
      [
        '图片、视频、文档等文件的发送',
        '支持上传图片、视频、文档等文件快速发送\n鼠标左键单击文件 — 复制到剪贴板\n鼠标左键双击文件 — 快速发送',
      ],
      ['鼠标右键单击话术', '快捷管理内容：编辑、置顶、删除、复制或移动'],
      ['鼠标右键点击任意分组名称', '重命名或批量删除'],
      ['鼠标右键单击任意类别名称', '重命名或删除整个类别内容'],
      [
        'AI智能回复',
        '开启【设置—AI智能回复】功能后，按住Ctrl键并用鼠标选中要回复的文字内容，客户端将自动生成回复模板，支持一键复制或直接发送。AI生成回复后，将光标移到聊天输入框，点击客户端【发送】按钮，内容将自动填入并发送',
      ],
      [
        '翻译后发送',
        '开启【设置-翻译后发送】功能后，点击话术旁的翻译按钮，系统将自动翻译并发送内容；关闭该功能时，点击翻译按钮只会将翻译结果复制到剪贴板',
      ],
    ],
  },
  en: {
    groupName: 'User Guide',
    rows: [
      ['', GUIDE_FIRST_ROWS.en],
      ['', 'Click "+" to preset phrases, supports hotkey settings'],
      [
        '',
        'Phrase creation structure: ① Category (main classification) → ② Group (subdivision) → ③ Title (content identifier) → ④ Content (specific text)',
      ],
      ['', 'Enter keywords in the search box to quickly find related phrases'],
      ['Left-click on phrase', 'Copy to clipboard'],
      ['Double-click on phrase', 'Auto-send to chat box, remember to position cursor in input field first'],
      [
        'AI Edit Optimization',
        'When creating or editing content in the phrase preset interface, use [AI Edit] to optimize entire phrases, or select specific parts for error correction, polishing, abbreviation, expansion, or rewriting',
      ],
      [
        'Sending images, videos, documents and other files',
        'Support uploading images, videos, documents and other files for quick sending\nLeft-click file — copy to clipboard\nDouble-click file — quick send',
      ],
      ['Right-click on phrase', 'Quick content management: edit, pin, delete, copy or move operations'],
      ['Right-click on any group name', 'Rename or batch delete'],
      ['Right-click on any category name', 'Rename or delete entire category content'],
      [
        'AI Smart Reply',
        'Enable [Settings—AI Smart Reply] function, hold Ctrl key and select text content to reply with mouse, client will automatically generate reply template, supports one-click copy or direct sending. After AI generates reply, move cursor to chat input box, click client [Send] button, content will be automatically filled and sent',
      ],
      [
        'Translate and Send',
        'After enabling [Settings-Translate and Send] function, click the translate button next to phrases, system will automatically translate and send content; when this function is disabled, clicking translate button only copies translation result to clipboard',
      ],
    ],
  },
  'zh-TW': {
    groupName: '操作指南（繁體）',
    rows: [
      ['', GUIDE_FIRST_ROWS['zh-TW']],
      ['', '點擊「+」進行話術預設，支援快捷鍵設定'],
      ['', '話術建立結構：① 類別（大類劃分）→ ② 分組（細分集合）→ ③ 標題（內容標識）→ ④ 內容（具體文字）'],
      ['', '在搜尋框輸入關鍵詞-快速找到相關話術'],
      ['滑鼠左鍵單擊話術', '複製到剪貼簿'],
      ['滑鼠左鍵雙擊話術', '自動傳送到聊天框，請先將游標定位到輸入框'],
      [
        'AI編輯優化',
        '在話術預設介面建立或編輯內容時，使用【AI編輯】優化整條話術，或選取部分內容進行糾錯、潤飾、縮寫、擴寫或改寫',
      ],
      [
        '圖片、影片、文件等檔案的傳送',
        '支援上傳圖片、影片、文件等檔案快速傳送\n滑鼠左鍵單擊檔案 — 複製到剪貼簿\n滑鼠左鍵雙擊檔案 — 快速傳送',
      ],
      ['滑鼠右鍵單擊話術', '快捷管理內容：編輯、置頂、刪除、複製或移動'],
      ['滑鼠右鍵點擊任意分組名稱', '重新命名或批次刪除'],
      ['滑鼠右鍵單擊任意類別名稱', '重新命名或刪除整個類別內容'],
      [
        'AI智慧回覆',
        '開啟【設定—AI智慧回覆】功能後，按住Ctrl鍵並用滑鼠選取要回覆的文字內容，用戶端將自動產生回覆範本，支援一鍵複製或直接傳送。AI產生回覆後，將游標移到聊天輸入框，點擊用戶端【傳送】按鈕，內容將自動填入並傳送',
      ],
      [
        '翻譯後傳送',
        '開啟【設定-翻譯後傳送】功能後，點擊話術旁的翻譯按鈕，系統將自動翻譯並傳送內容；關閉此功能時，點擊翻譯按鈕只會將翻譯結果複製到剪貼簿',
      ],
    ],
  },
  ko: {
    groupName: '사용 가이드',
    rows: [
      ['', GUIDE_FIRST_ROWS.ko],
      ['', '"+" 클릭하여 문구 미리 설정, 단축키 설정 지원'],
      ['', '문구 생성 구조: ① 카테고리(대분류) → ② 그룹(세분화) → ③ 제목(내용 식별) → ④ 내용(구체적 텍스트)'],
      ['', '검색창에 키워드 입력-관련 문구 빠르게 찾기'],
      ['마우스 왼쪽 버튼으로 문구 클릭', '클립보드에 복사'],
      ['마우스 왼쪽 버튼으로 문구 더블클릭', '채팅창으로 자동 전송, 먼저 입력창에 커서를 두세요'],
      [
        'AI 편집 최적화',
        '문구 미리 설정 화면에서 내용을 만들거나 편집할 때 [AI 편집]으로 문구 전체를 최적화하거나, 일부를 선택해 오류 수정, 다듬기, 요약, 확장 또는 다시 쓰기를 할 수 있습니다',
      ],
      [
        '이미지, 비디오, 문서 등 파일 전송',
        '이미지, 비디오, 문서 등 파일을 업로드하여 빠르게 전송할 수 있습니다\n파일 왼쪽 클릭 — 클립보드에 복사\n파일 더블클릭 — 빠른 전송',
      ],
      ['마우스 오른쪽 버튼으로 문구 클릭', '빠른 내용 관리: 편집, 상단 고정, 삭제, 복사 또는 이동'],
      ['마우스 오른쪽 버튼으로 임의 그룹명 클릭', '이름 변경 또는 일괄 삭제'],
      ['마우스 오른쪽 버튼으로 임의 카테고리명 클릭', '이름 변경 또는 카테고리 전체 내용 삭제'],
      [
        'AI 스마트 답변',
        '[설정—AI 스마트 답변] 기능을 켠 뒤 Ctrl 키를 누른 채 마우스로 답변할 텍스트를 선택하면 클라이언트가 답변 템플릿을 자동으로 만들어 주며, 원클릭 복사나 바로 전송을 지원합니다. AI가 답변을 만든 뒤 커서를 채팅 입력창으로 옮기고 클라이언트의 [전송] 버튼을 누르면 내용이 자동으로 입력되어 전송됩니다',
      ],
      [
        '번역 후 전송',
        '[설정-번역 후 전송] 기능을 켜면 문구 옆의 번역 버튼을 클릭할 때 시스템이 내용을 자동으로 번역하여 전송합니다. 이 기능을 끄면 번역 버튼은 번역 결과를 클립보드에 복사하기만 합니다',
      ],
    ],
  },
  ja: {
    groupName: '操作ガイド',
    rows: [
      ['', GUIDE_FIRST_ROWS.ja],
      ['', '「+」をクリックしてフレーズプリセット、ショートカットキー設定をサポート'],
      [
        '',
        'フレーズ作成構造：① カテゴリ（大分類）→ ② グループ（細分化）→ ③ タイトル（内容識別）→ ④ 内容（具体的テキスト）',
      ],
      ['', '検索ボックスにキーワードを入力-関連フレーズを素早く見つける'],
      ['マウス左ボタンでフレーズをクリック', 'クリップボードにコピー'],
      ['マウス左ボタンでフレーズをダブルクリック', 'チャット欄へ自動送信します。先に入力欄にカーソルを置いてください'],
      [
        'AI編集最適化',
        'フレーズプリセット画面で内容を作成・編集するとき、【AI編集】でフレーズ全体を最適化したり、一部を選択して誤字修正、推敲、要約、拡張、書き換えを行えます',
      ],
      [
        '画像、動画、文書などのファイル送信',
        '画像、動画、文書などのファイルをアップロードしてすばやく送信できます\nファイルを左クリック — クリップボードにコピー\nファイルをダブルクリック — すばやく送信',
      ],
      ['マウス右ボタンでフレーズをクリック', '内容をすばやく管理：編集、トップに固定、削除、コピー、移動'],
      ['マウス右ボタンで任意のグループ名をクリック', '名前の変更または一括削除'],
      ['マウス右ボタンで任意のカテゴリ名をクリック', '名前の変更またはカテゴリ全体の内容を削除'],
      [
        'AIスマート返信',
        '【設定—AIスマート返信】機能を有効にし、Ctrlキーを押しながらマウスで返信したいテキストを選択すると、クライアントが返信テンプレートを自動生成します。ワンクリックでのコピーや直接送信に対応しています。AIが返信を生成したら、カーソルをチャット入力欄に移し、クライアントの【送信】ボタンをクリックすると、内容が自動入力されて送信されます',
      ],
      [
        '翻訳後送信',
        '【設定-翻訳後送信】機能を有効にすると、フレーズの横の翻訳ボタンをクリックしたとき、システムが内容を自動で翻訳して送信します。この機能が無効のときは、翻訳ボタンをクリックすると翻訳結果がクリップボードにコピーされるだけです',
      ],
    ],
  },
}

// A fresh list on every call, so callers may change what they receive.
export function getGuidePhrases(locale: string = 'zh-CN'): GuidePhrase[] {
  const texts = TEXTS[guideLocaleOf(locale)]
  return texts.rows.map(([title, text], row) => ({
    title,
    text,
    color: ROW_COLORS[row],
    groupName: texts.groupName,
  }))
}
