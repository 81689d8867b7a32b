// Lookups over the in-memory document, so that a lookup by id, a conversation's messages or a
// search does not scan every message. Kept in memory only, never stored. Each index follows the
// list it covers: appended records are added on the next lookup, and a list that was replaced or
// got shorter is indexed again, so an operation that only pushes needs to do nothing; one that
// removes from a list in place and appends before the next lookup calls `forgetMessages`.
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
  /** Each message's body as last lowered, and the lowered text, by position in the list. */
  bodies: string[];
  lowered: string[];
  words: WordIndex;
}

/** Runs of letters, digits and "_": the words of a lowered text. */
const WORD = /[\p{L}\p{N}_]+/gu;
/** A lone surrogate in a query may be half of a letter in a body: such a query is scanned. */
const LONE_SURROGATE = /\p{Cs}/u;
const SEPARATOR = "\u0000";

/**
 * The words of the lowered bodies: for each word, the positions of the messages holding it, in
 * ascending order; and every word once, joined by SEPARATOR, to find the words that contain a
 * piece of one.
 */
class WordIndex {
  private readonly postings = new Map<string, number[]>();
  private vocabulary = "";
  private readonly vocabularyStarts: number[] = [];
  private readonly vocabularyWords: string[] = [];

  add(position: number, lowered: string): void {
    for (const word of wordsOf(lowered)) {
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
    }
  }

  remove(position: number, lowered: string): void {
    for (const word of wordsOf(lowered)) {
      const list = this.postings.get(word);
      if (!list) continue;
      const at = firstAtOrAfter(list, position);
      if (list[at] === position) list.splice(at, 1);
    }
  }

  /** The positions holding this very word. */
  exactly(word: string): readonly number[] {
    return this.postings.get(word) ?? [];
  }

  /** The positions holding a word that contains `piece`, in ascending order. */
  containing(piece: string): number[] {
    const lists: number[][] = [];
    const text = this.vocabulary;
    let from = text.indexOf(piece);
    while (from >= 0) {
      const at = lastAtOrBefore(this.vocabularyStarts, from);
      const list = this.postings.get(this.vocabularyWords[at] as string);
      if (list?.length) lists.push(list);
      const next = this.vocabularyStarts[at + 1];
      if (next === undefined) break;
      from = text.indexOf(piece, next);
    }
    if (lists.length === 1) return lists[0] as number[];
    return [...new Set(lists.flat())].sort((a, b) => a - b);
  }
}

function wordsOf(lowered: string): Set<string> {
  return new Set(lowered.match(WORD) ?? []);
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

/**
 * The positions of the only messages that can contain `query`, in ascending order: those of the
 * query's rarest whole word, else of the messages with a word containing its longest piece.
 * Undefined when the query has no word (every body is then scanned).
 */
function narrowed(words: WordIndex, query: string): readonly number[] | undefined {
  let best: readonly number[] | undefined;
  let longestPiece = "";
  for (const match of query.matchAll(WORD)) {
    const word = match[0];
    const whole = match.index > 0 && match.index + word.length < query.length;
    if (whole) {
      const positions = words.exactly(word);
      if (!best || positions.length < best.length) best = positions;
    } else if (word.length > longestPiece.length) {
      longestPiece = word;
    }
  }
  if (best) return best;
  return longestPiece ? words.containing(longestPiece) : undefined;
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
  }

  /** After messages were removed in place: the next lookup indexes them again. */
  forgetMessages(): void {
    this.messages = undefined;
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
    const index = this.messageIndex();
    const { list, bodies, lowered, words } = index;
    // Bodies edited in place since the last search: their words follow them.
    for (let i = 0; i < list.length; i++) {
      const body = (list[i] as Message).body;
      if (bodies[i] === body) continue;
      words.remove(i, lowered[i] as string);
      bodies[i] = body;
      lowered[i] = (body ?? "").toLowerCase();
      words.add(i, lowered[i] as string);
    }
    if (query === "") return [...list];
    const candidates = LONE_SURROGATE.test(query) ? undefined : narrowed(words, query);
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
        bodies: [],
        lowered: [],
        words: new WordIndex(),
      }),
      (index, message) => {
        index.byId.set(message.id, message);
        const lowered = (message.body ?? "").toLowerCase();
        index.words.add(index.bodies.length, lowered);
        index.bodies.push(message.body);
        index.lowered.push(lowered);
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
