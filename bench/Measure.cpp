// Measuring and reporting.
#include "Measure.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace Bench {

// Takes measurements in a forked child that sends its figures back through a pipe as raw doubles,
// and prints a figure against its limit. The clock counts processor time rather than elapsed time,
// so time spent asleep adds nothing.
double cpuSeconds() {
   timespec time{};
   clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
   return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

double residentBytes() {
   double mapped = 0;
   double resident = 0;
   // The second field is the resident size, counted in pages.
   std::ifstream("/proc/self/statm") >> mapped >> resident;
   return resident * double(sysconf(_SC_PAGESIZE));
}

double median(Figures figures) {
   std::sort(figures.begin(), figures.end());
   // An even count takes the upper of the two middle figures: 1, 2, 3 and 4 give 3. With no
   // figures, at() throws.
   return figures.at(figures.size() / 2);
}

Figures isolated(const std::function<Figures()>& measure) {
   int ends[2];
   if (pipe(ends) != 0) {
      throw std::runtime_error("no pipe for a measurement");
   }
   const pid_t child = fork();
   if (child == 0) {
      try {
         const Figures figures = measure();
         _exit(write(ends[1], figures.data(), figures.size() * sizeof(double)) < 0 ? 1 : 0);
      } catch (const std::exception& error) {
         std::cerr << error.what() << '\n';
         _exit(1);
      }
   }
   // If the parent kept its own writing end open, read would never see the end of the data.
   // Reading to that end before waitpid also keeps the child from blocking on a full pipe.
   close(ends[1]);
   Figures figures;
   for (double figure = 0; read(ends[0], &figure, sizeof figure) == sizeof figure;) {
      figures.push_back(figure);
   }
   close(ends[0]);
   int status = -1;
   if (waitpid(child, &status, 0) < 0 || status != 0) {
      throw std::runtime_error("a measurement failed");
   }
   return figures;
}

std::string rounded(double figure, int decimals) {
   std::ostringstream out;
   out << std::fixed << std::setprecision(decimals) << figure;
   return out.str();
}

void report(const std::string& what, const std::string& detail, double figure, double limit,
            const std::string& unit) {
   std::ostringstream goal;
   goal << (figure <= limit ? "within " : "OVER ") << limit;
   std::cout << std::left << std::setw(36) << what << std::setw(12)
             << rounded(figure, 2) + ' ' + unit << std::setw(13) << goal.str() << detail
             << std::endl;
}

} // namespace Bench
