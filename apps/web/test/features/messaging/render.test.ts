// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { plainPreview, sizeText } from "../../../src/core/preview";
import type { Mention } from "../../../src/core/records";
import {
  PLAIN_FALLBACK_MAX,
  renderMarkdown,
} from "../../../src/features/messaging/render/markdown";
import { limitNesting, MAX_NESTING_COLUMNS } from "../../../src/features/messaging/render/nesting";
import { referenceStart } from "../../../src/features/messaging/render/references";

const mentions: Mention[] = [
  { kind: "agent", ref: "builder", id: "ag-1", label: "Builder Bot", found: true },
  { kind: "user", ref: "ada", id: "u-1", label: "Ada Lovelace", found: true },
  { kind: "user", ref: "ghostly", id: "", label: "Ghostly", found: false },
];

function fragment(html: string): HTMLElement {
  const div = document.createElement("div");
  div.innerHTML = html;
  return div;
}

describe("references", () => {
  const cases: { text: string; project?: string; html: string }[] = [
    {
      text: "ABC-12",
      project: "p1",
      html: '<a href="/app/p/p1/k/ABC-12" class="md-ref">ABC-12</a>',
    },
    {
      text: "xABC-12",
      project: "p1",
      html: 'x<a href="/app/p/p1/k/ABC-12" class="md-ref">ABC-12</a>',
    },
    { text: "ABC-12", html: '<code class="md-ref-key">ABC-12</code>' },
    { text: "ABC-12x", project: "p1", html: "ABC-12x" },
    { text: "ABC-12-3", project: "p1", html: "ABC-12-3" },
    { text: "A-1", project: "p1", html: "A-1" },
    { text: "AB1-3", project: "p1", html: '<a href="/app/p/p1/k/AB1-3" class="md-ref">AB1-3</a>' },
    {
      text: "owner/repo#12",
      html: '<a href="https://github.com/owner/repo/issues/12" class="md-ref" rel="noreferrer">owner/repo#12</a>',
    },
    { text: "owner/repo#12a", html: "owner/repo#12a" },
    {
      text: "@agent:builder",
      html: '<a href="/app/ag/ag-1" class="md-ref md-mention md-mention-agent" data-pkind="agent">@Builder Bot</a>',
    },
    {
      text: "@user:ghost",
      html: '<span class="md-ref md-mention md-mention-miss" data-kind="user">@ghost</span>',
    },
    {
      text: "@user:ghostly",
      html: '<span class="md-ref md-mention md-mention-miss" data-kind="user">@ghostly</span>',
    },
    { text: "@ghost", html: "@ghost" },
    {
      text: "@ada-lovelace",
      html: '<a href="/app/u/u-1" class="md-ref md-mention md-mention-user" data-pkind="user">@Ada Lovelace</a>',
    },
    {
      text: "hi @ada!",
      html: 'hi <a href="/app/u/u-1" class="md-ref md-mention md-mention-user" data-pkind="user">@Ada Lovelace</a>!',
    },
    { text: "@ada.", html: "@ada." },
    {
      text: "@file:docs/readme.md",
      html: '<button type="button" class="md-ref md-file" data-file-src="local" data-repo="" data-path="docs/readme.md" title="docs/readme.md">readme.md</button>',
    },
    {
      text: "@gh:acme/site:src/a.ts",
      html: '<button type="button" class="md-ref md-file" data-file-src="github" data-repo="acme/site" data-path="src/a.ts" title="src/a.ts">a.ts</button>',
    },
    { text: "`ABC-12`", project: "p1", html: "<code>ABC-12</code>" },
  ];

  it.each(cases)("$text", ({ text, project, html }) => {
    expect(renderMarkdown(text, project, mentions)).toBe(`<p>${html}</p>\n`);
  });

  it.each([
    ["[o/r#3](https://x.y/pull/3)", "https://x.y/pull/3", "o/r#3"],
    ["[see ABC-12 now](https://x.y)", "https://x.y/", "see ABC-12 now"],
    ["[ask @ada](https://x.y/a)", "https://x.y/a", "ask @ada"],
  ])("leaves references in the text of the link %j as text", (text, href, label) => {
    const links = fragment(renderMarkdown(text, "p1", mentions)).querySelectorAll("a");
    expect(links).toHaveLength(1);
    expect((links[0] as HTMLAnchorElement).href).toBe(href);
    expect(links[0]?.textContent).toBe(label);
  });

  it("uses the mention list of one render only", () => {
    expect(renderMarkdown("@ada", "", mentions)).toContain("/app/u/u-1");
    expect(renderMarkdown("@ada", "")).toBe("<p>@ada</p>\n");
  });
});

describe("markdown", () => {
  it("shows raw HTML as text", () => {
    const el = fragment(renderMarkdown("a <b>x</b>\n\n<div onclick=alert(1)>y</div>"));
    expect(el.querySelector("b")).toBeNull();
    expect(el.querySelector("div")).toBeNull();
    expect(el.textContent).toContain("<b>x</b>");
    expect(el.textContent).toContain("<div onclick=alert(1)>y</div>");
  });

  it.each([
    ["```ts title=x\nconst a = 1 < 2;\n```", "ts", "const a = 1 < 2;"],
    ["```\nplain\n```", "text", "plain"],
    ["    indented", "text", "indented"],
  ])("labels the code block %#", (text, label, code) => {
    const el = fragment(renderMarkdown(text));
    const head = el.querySelector(".md-pre > .md-pre-head");
    expect(head?.querySelector("span")?.textContent).toBe(label);
    expect(head?.querySelector("button.md-pre-copy")?.textContent).toBe("copy");
    expect(el.querySelector(".md-pre > pre > code")?.textContent).toBe(code);
  });

  it("turns a single newline into a line break", () => {
    expect(renderMarkdown("one\ntwo")).toBe("<p>one<br>two</p>\n");
  });

  it("drops script URLs from links", () => {
    const el = fragment(renderMarkdown("[x](javascript:alert(1)) ![y](javascript:alert(2))"));
    for (const a of el.querySelectorAll("a"))
      expect(a.getAttribute("href") ?? "").not.toMatch(/script/i);
    for (const img of el.querySelectorAll("img"))
      expect(img.getAttribute("src") ?? "").not.toMatch(/script/i);
  });
});

describe("where references may start", () => {
  it.each([
    ["plain words with **bold** and `code`", undefined],
    ["see ABC-12", 4],
    ["fix acme/api#7 today", 4],
    ["ask @ada", 4],
    ["mail me at first_last@example.com", 11],
    ["docs:https://example.com", 5],
  ])("%s", (text, start) => {
    expect(referenceStart(text)).toBe(start);
  });

  // Plain text is taken in runs between these places; addresses written straight after a word,
  // and mail addresses with marks inside, are links as they always were.
  it.each([
    [
      "docs:https://example.com/a and snake_xhttps://a.b",
      '<p>docs:<a href="https://example.com/a">https://example.com/a</a> and snake_x<a href="https://a.b">https://a.b</a></p>\n',
    ],
    [
      "write to first_last@example.com or x3@mail.example.org",
      '<p>write to <a href="mailto:first_last@example.com">first_last@example.com</a> or <a href="mailto:x3@mail.example.org">x3@mail.example.org</a></p>\n',
    ],
    [
      "See ABC-12, acme/api#7 and @file:docs/readme.md",
      '<p>See <a href="/app/p/p1/k/ABC-12" class="md-ref">ABC-12</a>, <a href="https://github.com/acme/api/issues/7" class="md-ref" rel="noreferrer">acme/api#7</a> and <button type="button" class="md-ref md-file" data-file-src="local" data-repo="" data-path="docs/readme.md" title="docs/readme.md">readme.md</button></p>\n',
    ],
  ])("renders %s", (text, html) => {
    expect(renderMarkdown(text, "p1")).toBe(html);
  });
});

describe("texts that could take the renderer down", () => {
  const listOf = (depth: number, indent: string) =>
    Array.from({ length: depth }, (_, i) => `${indent.repeat(i)}- item ${i}`).join("\n");
  it.each([
    ["thousands of nested quotes on one line", `${">".repeat(3000)} deep`, "deep"],
    ["thousands of spaced nested quotes", `${"> ".repeat(3000)}deep`, "deep"],
    ["quotes and lists nested in turn", `${"> - ".repeat(2000)}deep`, "deep"],
    ["a thousand nested list items", listOf(1000, "  "), "item 999"],
    ["a thousand nested list items indented by tabs", listOf(1000, "\t"), "item 999"],
  ])("renders %s with its text and bounded nesting", (_, text, last) => {
    const el = fragment(renderMarkdown(text));
    expect(el.textContent).toContain(last);
    let depth = 0;
    for (let node: Element | null = el.querySelector("blockquote, ul"); node; depth++) {
      node = node.querySelector(
        ":scope > blockquote, :scope > ul, :scope > li > ul, :scope > li > blockquote",
      );
    }
    expect(depth).toBeLessThanOrEqual(MAX_NESTING_COLUMNS);
  });

  it("keeps shallow nesting and fenced code as written", () => {
    const code = `\`\`\`\n${" ".repeat(200)}x\n\`\`\``;
    const shallow = "> > quoted\n\n- a\n  - b";
    expect(limitNesting(code)).toBe(code);
    expect(limitNesting(shallow)).toBe(shallow);
    expect(limitNesting(`${">".repeat(100)}x`)).toBe(`${">".repeat(MAX_NESTING_COLUMNS)}x`);
  });

  it("shows a text the parser fails on as escaped plain text, cut to its limit", () => {
    // A mention list whose lookup fails stands for any failure inside the parser.
    const failing = Object.assign([] as Mention[], {
      find: () => {
        throw new RangeError("Maximum call stack size exceeded");
      },
    });
    const el = fragment(renderMarkdown("<b>@one</b>\n**two**", "", failing));
    expect(el.querySelector("b")).toBeNull();
    expect(el.querySelector("p.md-plain")?.textContent).toBe("<b>@one</b>\n**two**");
    const long = fragment(renderMarkdown(`@a ${"y".repeat(PLAIN_FALLBACK_MAX)}`, "", failing));
    expect(long.textContent).toBe(`@a ${"y".repeat(PLAIN_FALLBACK_MAX - 3)}…`);
  });
});

describe("plain preview", () => {
  it.each([
    ["**bold** and _it_ ~~x~~", "bold and it x"],
    ["see [docs](https://x.y) ![shot](a.png) now", "see docs now"],
    ["# Title\n\n> quoted\n`code`", "Title quoted code"],
    ["  many   \n\n blanks ", "many blanks"],
  ])("%j", (text, preview) => {
    expect(plainPreview(text)).toBe(preview);
  });

  it("reads only the start of a long text, so a text of brackets costs what a short one does", () => {
    const brackets = "[".repeat(100_000);
    expect(plainPreview(`${brackets}](end)`)).toBe("[".repeat(4_000));
    const words = `${"word ".repeat(1_000)}tail`;
    expect(plainPreview(words)).not.toContain("tail");
  });
});

describe("size text", () => {
  it.each([
    [0, "0 B"],
    [-5, "0 B"],
    [512, "512 B"],
    [1536, "1.5 KiB"],
    [2048, "2 KiB"],
    [1_048_576, "1 MiB"],
    [26_214_400, "25 MiB"],
    [1024 ** 5 * 3, "3072 TiB"],
  ])("%d bytes", (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });
});
