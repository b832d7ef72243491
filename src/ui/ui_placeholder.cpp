// Keeps the library non-empty until the first window lands.
namespace velmar::ui {
int placeholder() { return 0; }
}
