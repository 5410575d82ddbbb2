/* A GTK 3 chat window for the delivery soak: one text entry; Return prints
 * "sent <text>" and empties it. GTK takes a paste asynchronously (it asks the
 * clipboard's owner and inserts the text when the answer comes), as the chat
 * programs built on it do, so a Return that comes too early sends an empty
 * line. The machine has the GTK 3 run-time library but not its headers: the
 * few functions used are declared here and linked against the library files.
 * Lines on standard output: "ready <X window id>", then "sent <text>" per Return. */
#include <stdio.h>
#include <string.h>

typedef void GtkWidget;
typedef void GdkWindow;
typedef void (*Callback)(void);

extern void gtk_init(int* argc, char*** argv);
extern GtkWidget* gtk_window_new(int type);
extern void gtk_window_set_title(GtkWidget* window, const char* title);
extern void gtk_window_set_default_size(GtkWidget* window, int width, int height);
extern GtkWidget* gtk_entry_new(void);
extern const char* gtk_entry_get_text(GtkWidget* entry);
extern void gtk_entry_set_text(GtkWidget* entry, const char* text);
extern void gtk_container_add(GtkWidget* container, GtkWidget* child);
extern void gtk_widget_show_all(GtkWidget* widget);
extern GdkWindow* gtk_widget_get_window(GtkWidget* widget);
extern unsigned long gdk_x11_window_get_xid(GdkWindow* window);
extern void gtk_main(void);
extern void gtk_main_quit(void);
extern unsigned long g_signal_connect_data(void* instance, const char* signal, Callback handler, void* data,
                                           void* destroy, int flags);
extern unsigned int g_idle_add(int (*function)(void*), void* data);

static GtkWidget* window;

static void on_activate(GtkWidget* entry, void* data) {
  (void)data;
  printf("sent %s\n", gtk_entry_get_text(entry));
  fflush(stdout);
  gtk_entry_set_text(entry, "");
}

static int say_ready(void* data) {
  (void)data;
  printf("ready %lu\n", gdk_x11_window_get_xid(gtk_widget_get_window(window)));
  fflush(stdout);
  return 0; /* once */
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  window = gtk_window_new(0 /* GTK_WINDOW_TOPLEVEL */);
  gtk_window_set_title(window, argc > 1 ? argv[1] : "GTK chat");
  gtk_window_set_default_size(window, 640, 480);
  GtkWidget* entry = gtk_entry_new();
  gtk_container_add(window, entry);
  g_signal_connect_data(entry, "activate", (Callback)on_activate, NULL, NULL, 0);
  g_signal_connect_data(window, "destroy", (Callback)gtk_main_quit, NULL, NULL, 0);
  gtk_widget_show_all(window);
  g_idle_add(say_ready, NULL);
  gtk_main();
  return 0;
}
