// The API facade: one object whose operations decide at every call where they go - the local
// store in local mode, the desktop upload route for uploads when the window host offers one,
// otherwise a new HTTP client for the stored address and token.
import { localApi, localReady } from "../../local/api";
import { desktopBinding, isLocal, client as sessionClient, token } from "../session";
import { operationMethod, operationPath } from "./client";
import { ApiClientError } from "./error";
import {
  needsServerMessage,
  type OperationName,
  operationNames,
  operationSpec,
  uploadOperations,
} from "./operations";
import type { Api } from "./types";
import { desktopUpload, type UploadSource } from "./upload";

export type { Api } from "./types";

type AnyOperation = (...args: unknown[]) => unknown;

function rejecting(error: ApiClientError): AnyOperation {
  return () => Promise.reject(error);
}

function localOperation(name: OperationName): AnyOperation {
  const implementation = localApi[name] as AnyOperation | undefined;
  if (name === "attachmentURL") {
    // Answers at once, also before the store has loaded.
    return implementation ?? (() => "");
  }
  if (typeof implementation === "function") {
    return async (...args) => {
      await localReady();
      return implementation(...args);
    };
  }
  const rule = operationSpec(name).local;
  if (typeof rule === "object" && "status" in rule) {
    return rejecting(new ApiClientError(rule.status, rule.message));
  }
  if (typeof rule === "object" && "answer" in rule) {
    return async () => rule.answer();
  }
  return rejecting(new ApiClientError(0, needsServerMessage(name)));
}

function desktopUploadOperation(name: OperationName): AnyOperation {
  const spec = operationSpec(name);
  return async (...args) => {
    const source: UploadSource =
      name === "uploadImageURL"
        ? { url: String(args[spec.args.indexOf("url")] ?? "") }
        : (args[spec.args.indexOf("file")] as Blob);
    return desktopUpload(operationMethod(name, args), operationPath(name, args), token(), source);
  };
}

/** The implementation that serves a call made now. */
export function route(name: OperationName): AnyOperation {
  if (isLocal()) return localOperation(name);
  if (uploadOperations.includes(name) && typeof desktopBinding()?.ProxyRequest === "function") {
    return desktopUploadOperation(name);
  }
  return sessionClient()[name] as AnyOperation;
}

function buildFacade(): Api {
  const facade: Record<string, AnyOperation> = {};
  for (const name of operationNames) {
    facade[name] = (...args) => route(name)(...args);
  }
  return facade as unknown as Api;
}

export const api: Api = buildFacade();
