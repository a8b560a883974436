#include "app/TarvikApp.h"

int main(int argc, char* argv[]) {
  kv::CTarvikApp app(argc, argv);
  return app.Run();
}
