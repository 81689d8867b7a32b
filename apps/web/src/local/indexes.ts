// Lookups over the in-memory document, so that a lookup by id, a conversation's messages or a
// search does not scan every message. Kept in memory only, never stored. Each index follows the
// list it covers: appended records are added on the next lookup, and a list that was replaced or
// got shorter is indexed again, so an operation that only pushes needs to do nothing; one that
// removes from a list in place and appends before the next lookup calls `forgetMessages`, one
// that changes a message's body in place calls `bodyChanged`.
import type { Conversation, Id, Message, Thread } from "../core/records";
import type { LocalDocument } from "./persistence";

interface ListIndex<T> {
  list: readonly T[];
  length: number;
}

interface MessageIndex extends ListIndex<Message> {
  byId: Map<Id, Message>;
  byConversation: Map<Id, Message[]>;
  /** Conversations with a message older than one posted before it (rare: an imported document). */
  outOfOrder: Set<Id>;
  /** Each message's lowered body, by position in the list. */
  lowered: string[];
  words: WordIndex;
}

const SEPARATOR = "\u0000";

/**
 * Whether a UTF-16 unit of a lowered text belongs to a word: ASCII letters, digits and "_", and
 * every unit beyond ASCII (so a letter is never split, whatever its script; a query and a body
 * are cut by the same rule, unit by unit, which is all that finding a piece of text needs).
 */
function inWord(unit: number): boolean {
  return (unit >= 97 && unit <= 122) || (unit >= 48 && unit <= 57) || unit === 95 || unit >= 128;
}

/** Calls `each` with every word of `text` and where it starts. */
function forEachWord(text: string, each: (word: string, start: number) => void): void {
  let start = -1;
  for (let i = 0; i <= text.length; i++) {
    const word = i < text.length && inWord(text.charCodeAt(i));
    if (word && start < 0) start = i;
    else if (!word && start >= 0) {
      each(text.slice(start, i), start);
      start = -1;
    }
  }
}

/**
 * The words of the lowered bodies: for each word, the positions of the messages holding it, in
 * ascending order; and every word once, joined by SEPARATOR, to find the words that contain a
 * piece of one. It covers the first `covered` positions and catches up on the rest a slice at a
 * time, so that neither the load nor a change waits for all of it.
 */
class WordIndex {
  private readonly postings = new Map<string, number[]>();
  private vocabulary = "";
  private readonly vocabularyStarts: number[] = [];
  private readonly vocabularyWords: string[] = [];
  covered = 0;

  /** Indexes the bodies after the covered ones, up to position `until` (exclusive). */
  catchUp(lowered: readonly string[], until: number): void {
    const end = Math.min(until, lowered.length);
    for (let i = this.covered; i < end; i++) this.add(i, lowered[i] as string);
    this.covered = Math.max(this.covered, end);
  }

  /** Adds a covered position's words: one caught up on, or an edited body. */
  add(position: number, lowered: string): void {
    forEachWord(lowered, (word) => {
      const list = this.postings.get(word);
      if (!list) {
        this.postings.set(word, [position]);
        this.vocabularyStarts.push(this.vocabulary.length + (this.vocabulary ? 1 : 0));
        this.vocabulary += (this.vocabulary ? SEPARATOR : "") + word;
        this.vocabularyWords.push(word);
      } else if ((list.at(-1) ?? -1) < position) {
        list.push(position);
      } else {
        // An edited body, at a position before others holding the word.
        const at = firstAtOrAfter(list, position);
        if (list[at] !== position) list.splice(at, 0, position);
      }
    });
  }

  remove(position: number, lowered: string): void {
    forEachWord(lowered, (word) => {
      const list = this.postings.get(word);
      if (!list) return;
      const at = firstAtOrAfter(list, position);
      if (list[at] === position) list.splice(at, 1);
    });
  }

  /** The positions holding this very word. */
  exactly(word: string): readonly number[] {
    return this.postings.get(word) ?? [];
  }

  /**
   * The positions holding a word that contains `piece`, in ascending order; undefined when
   * there would be more than `most` (checking every body is then cheaper than gathering them).
   */
  containing(piece: string, most: number): number[] | undefined {
    const lists: number[][] = [];
    let total = 0;
    const text = this.vocabulary;
    let from = text.indexOf(piece);
    while (from >= 0) {
      const at = lastAtOrBefore(this.vocabularyStarts, from);
      const list = this.postings.get(this.vocabularyWords[at] as string);
      if (list?.length) {
        lists.push(list);
        total += list.length;
        if (total > most) return undefined;
      }
      const next = this.vocabularyStarts[at + 1];
      if (next === undefined) break;
      from = text.indexOf(piece, next);
    }
    if (lists.length === 1) return lists[0] as number[];
    const seen = new Uint8Array(this.covered);
    for (const list of lists) for (const position of list) seen[position] = 1;
    const positions: number[] = [];
    for (let i = 0; i < seen.length; i++) if (seen[i]) positions.push(i);
    return positions;
  }
}

/** The position of the first entry of an ascending list that is at least `value`. */
function firstAtOrAfter(sorted: readonly number[], value: number): number {
  let low = 0;
  let high = sorted.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if ((sorted[middle] as number) < value) low = middle + 1;
    else high = middle;
  }
  return low;
}

interface ConversationIndex extends ListIndex<Conversation> {
  byId: Map<Id, Conversation>;
}

interface ThreadIndex extends ListIndex<Thread> {
  byId: Map<Id, Thread>;
  byParentMessage: Map<Id, Thread>;
}

const NONE: readonly Message[] = [];

/** Bodies a search indexes itself before it looks; with more behind, it checks every body. */
const CATCH_UP_IN_SEARCH = 500;
/** Bodies indexed per task in the background. */
const CATCH_UP_SLICE = 1_000;

/**
 * The positions of the only messages that can contain `query`, in ascending order: those of the
 * query's rarest whole word, else of the messages with a word containing its longest piece.
 * Undefined when every body is to be checked: the query has no word, or its piece is in most.
 */
function narrowed(words: WordIndex, query: string, count: number): readonly number[] | undefined {
  let best: readonly number[] | undefined;
  let longestPiece = "";
  forEachWord(query, (word, start) => {
    const whole = start > 0 && start + word.length < query.length;
    if (whole) {
      const positions = words.exactly(word);
      if (!best || positions.length < best.length) best = positions;
    } else if (word.length > longestPiece.length) {
      longestPiece = word;
    }
  });
  if (best) return best;
  return longestPiece ? words.containing(longestPiece, count / 2) : undefined;
}

/** The position of the last entry of an ascending list that is at most `value`. */
function lastAtOrBefore(sorted: readonly number[], value: number): number {
  let low = 0;
  let high = sorted.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if ((sorted[middle] as number) <= value) low = middle;
    else high = middle - 1;
  }
  return low;
}

function current<T, I extends ListIndex<T>>(
  index: I | undefined,
  list: readonly T[],
  fresh: () => I,
  add: (index: I, entry: T) => void,
): I {
  const usable = index && index.list === list && index.length <= list.length;
  const next = usable ? index : fresh();
  for (let i = next.length; i < list.length; i++) add(next, list[i] as T);
  next.length = list.length;
  return next;
}

export class DocumentIndex {
  private messages: MessageIndex | undefined;
  private conversations: ConversationIndex | undefined;
  private threads: ThreadIndex | undefined;
  private catchingUp = false;
  private caughtUp: Promise<void> = Promise.resolve();

  constructor(private readonly document: LocalDocument) {}

  private doc(): LocalDocument {
    return this.document;
  }

  /** Builds every index now (at load), rather than on the first lookup. */
  build(): void {
    this.forgetMessages();
    this.messageIndex();
    this.conversationIndex();
    this.threadIndex();
    this.indexWordsInBackground();
  }

  /** Settles once the words of every body are indexed (for measurements). */
  whenWordsIndexed(): Promise<void> {
    return this.caughtUp;
  }

  /** Indexes the words of the bodies not yet covered, a slice per task. */
  private indexWordsInBackground(): void {
    if (this.catchingUp) return;
    this.catchingUp = true;
    this.caughtUp = new Promise((done) => {
      const step = () => {
        const { words, lowered } = this.messageIndex();
        words.catchUp(lowered, words.covered + CATCH_UP_SLICE);
        if (words.covered < lowered.length) {
          setTimeout(step, 0);
          return;
        }
        this.catchingUp = false;
        done();
      };
      setTimeout(step, 0);
    });
  }

  /** After messages were removed in place: the next lookup indexes them again. */
  forgetMessages(): void {
    this.messages = undefined;
  }

  /** After a message's body was changed in place: search follows the new text. */
  bodyChanged(message: Message): void {
    const index = this.messageIndex();
    const at = index.list.indexOf(message);
    if (at < 0 || at >= index.length) return;
    const covered = at < index.words.covered;
    if (covered) index.words.remove(at, index.lowered[at] as string);
    index.lowered[at] = (message.body ?? "").toLowerCase();
    if (covered) index.words.add(at, index.lowered[at] as string);
  }

  message(id: Id): Message | undefined {
    return this.messageIndex().byId.get(id);
  }

  /** The conversation's messages in stored (posting) order. Read-only. */
  messagesOf(conversationId: Id): readonly Message[] {
    return this.messageIndex().byConversation.get(conversationId) ?? NONE;
  }

  /** Whether the conversation's messages, in stored order, are also in time order. */
  inTimeOrder(conversationId: Id): boolean {
    return !this.messageIndex().outOfOrder.has(conversationId);
  }

  conversation(id: Id): Conversation | undefined {
    return this.conversationIndex().byId.get(id);
  }

  /** The project of a conversation, or "" when the conversation is unknown. */
  projectOf(conversationId: Id): string {
    return this.conversation(conversationId)?.project_id ?? "";
  }

  /** The thread whose own conversation has this id. */
  thread(id: Id): Thread | undefined {
    return this.threadIndex().byId.get(id);
  }

  /** The thread started under a message. */
  threadUnder(messageId: Id): Thread | undefined {
    return this.threadIndex().byParentMessage.get(messageId);
  }

  /**
   * The messages, in stored order, whose body contains `query` (already lower case) anywhere, as
   * a scan of every body would find them. The words of the query narrow the messages to look at:
   * a word with a separator on both sides within the query is a whole word of every body that
   * contains the query; one at its start or end is part of one. The bodies of those messages
   * are then checked for the whole query.
   */
  messagesContaining(query: string): Message[] {
    const { list, lowered, words } = this.messageIndex();
    if (query === "") return [...list];
    let candidates: readonly number[] | undefined;
    if (lowered.length - words.covered <= CATCH_UP_IN_SEARCH) {
      words.catchUp(lowered, lowered.length);
      candidates = narrowed(words, query, list.length);
    } else {
      this.indexWordsInBackground();
    }
    const found: Message[] = [];
    if (!candidates) {
      for (let i = 0; i < list.length; i++) {
        if (lowered[i]?.includes(query)) found.push(list[i] as Message);
      }
      return found;
    }
    for (const i of candidates) {
      if (lowered[i]?.includes(query)) found.push(list[i] as Message);
    }
    return found;
  }

  private messageIndex(): MessageIndex {
    this.messages = current(
      this.messages,
      this.doc().messages,
      () => ({
        list: this.doc().messages,
        length: 0,
        byId: new Map(),
        byConversation: new Map(),
        outOfOrder: new Set<Id>(),
        lowered: [],
        words: new WordIndex(),
      }),
      (index, message) => {
        index.byId.set(message.id, message);
        index.lowered.push((message.body ?? "").toLowerCase());
        const list = index.byConversation.get(message.conversation_id);
        const last = list?.at(-1);
        if (last && last.created_at > message.created_at)
          index.outOfOrder.add(message.conversation_id);
        if (list) list.push(message);
        else index.byConversation.set(message.conversation_id, [message]);
      },
    );
    return this.messages;
  }

  private conversationIndex(): ConversationIndex {
    this.conversations = current(
      this.conversations,
      this.doc().conversations,
      () => ({ list: this.doc().conversations, length: 0, byId: new Map() }),
      (index, conversation) => {
        if (!index.byId.has(conversation.id)) index.byId.set(conversation.id, conversation);
      },
    );
    return this.conversations;
  }

  private threadIndex(): ThreadIndex {
    this.threads = current(
      this.threads,
      this.doc().threads,
      () => ({ list: this.doc().threads, length: 0, byId: new Map(), byParentMessage: new Map() }),
      (index, thread) => {
        if (!index.byId.has(thread.id)) index.byId.set(thread.id, thread);
        if (!index.byParentMessage.has(thread.parent_message_id)) {
          index.byParentMessage.set(thread.parent_message_id, thread);
        }
      },
    );
    return this.threads;
  }
}

const indexes = new WeakMap<LocalDocument, DocumentIndex>();

/** The index of a document, made on first use. */
export function indexOf(doc: LocalDocument): DocumentIndex {
  let index = indexes.get(doc);
  if (!index) {
    index = new DocumentIndex(doc);
    indexes.set(doc, index);
  }
  return index;
}
