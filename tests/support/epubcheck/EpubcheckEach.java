// Debian's epubcheck over several files in one Java process: its start-up costs more than most
// checks. Each file is checked as the command line checks it (a fresh checker, the same report and
// exit status); each report is written as "<status> <bytes>\n" followed by that many bytes.
import com.adobe.epubcheck.tool.EpubChecker;
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

public final class EpubcheckEach {
  public static void main(String[] files) throws Exception {
    final PrintStream out = System.out;
    final PrintStream err = System.err;
    for (String file : files) {
      final ByteArrayOutputStream report = new ByteArrayOutputStream();
      final PrintStream into = new PrintStream(report, true, StandardCharsets.UTF_8);
      System.setOut(into);
      System.setErr(into);
      int status;
      try {
        status = new EpubChecker().run(new String[] {file});
      } catch (Throwable failure) {
        failure.printStackTrace(into);
        status = 1;
      } finally {
        into.flush();
        System.setOut(out);
        System.setErr(err);
      }
      final byte[] bytes = report.toByteArray();
      out.write((status + " " + bytes.length + "\n").getBytes(StandardCharsets.US_ASCII));
      out.write(bytes);
      out.flush();
    }
  }
}
