// The stream an answer's body reaches WebKit on, with a way to end it as broken: a GConverter that
// passes every byte through unchanged and, when the handler broke the answer off, reports the end
// of its input as an error. WebKit then fails the load (the page sees a network error) instead
// of taking what arrived for the whole answer. A converter stream stays pollable over a pollable
// base, so WebKit still reads the body piece by piece as it is written.
#include <cstring>

#include "host/gtk/gtk_host.h"

namespace {

struct TovraBreakableBody {
  GObject parent;
  std::shared_ptr<const std::atomic<bool>>* brokenOff;  // owned
};

struct TovraBreakableBodyClass {
  GObjectClass parent;
};

void tovra_breakable_body_converter_init(GConverterIface* iface);

G_DEFINE_TYPE_WITH_CODE(TovraBreakableBody, tovra_breakable_body, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_CONVERTER,
                                              tovra_breakable_body_converter_init))

void tovra_breakable_body_init(TovraBreakableBody* self) { self->brokenOff = nullptr; }

void tovra_breakable_body_finalize(GObject* object) {
  auto* self = reinterpret_cast<TovraBreakableBody*>(object);
  delete self->brokenOff;
  G_OBJECT_CLASS(tovra_breakable_body_parent_class)->finalize(object);
}

void tovra_breakable_body_class_init(TovraBreakableBodyClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = tovra_breakable_body_finalize;
}

GConverterResult passThrough(GConverter* converter, const void* in, gsize inSize, void* out,
                             gsize outSize, GConverterFlags flags, gsize* read, gsize* written,
                             GError** error) {
  *read = 0;
  *written = 0;
  if (inSize == 0) {
    if (!(flags & G_CONVERTER_INPUT_AT_END)) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, "need more input");
      return G_CONVERTER_ERROR;
    }
    auto* self = reinterpret_cast<TovraBreakableBody*>(converter);
    if (self->brokenOff && (*self->brokenOff)->load()) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED,
                          "the answer was broken off");
      return G_CONVERTER_ERROR;
    }
    return G_CONVERTER_FINISHED;
  }
  if (outSize == 0) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NO_SPACE, "no room");
    return G_CONVERTER_ERROR;
  }
  const gsize n = inSize < outSize ? inSize : outSize;
  std::memcpy(out, in, n);
  *read = n;
  *written = n;
  return G_CONVERTER_CONVERTED;
}

void resetNothing(GConverter*) {}

void tovra_breakable_body_converter_init(GConverterIface* iface) {
  iface->convert = passThrough;
  iface->reset = resetNothing;
}

}  // namespace

namespace tovra::host::gtk {

GInputStream* breakableBody(GInputStream* base,
                            std::shared_ptr<const std::atomic<bool>> brokenOff) {
  auto* converter =
      static_cast<TovraBreakableBody*>(g_object_new(tovra_breakable_body_get_type(), nullptr));
  converter->brokenOff = new std::shared_ptr<const std::atomic<bool>>(std::move(brokenOff));
  GInputStream* stream = g_converter_input_stream_new(base, G_CONVERTER(converter));
  g_object_unref(converter);
  return stream;
}

}  // namespace tovra::host::gtk
