import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
import export_plan  # noqa: E402

SAMPLE = """week 14
  sow        greenhouse      20 x tomato
  sow        bed-2           40 x carrot

week 15
  harvest    bed-1           12 x radish
""".splitlines(True)


class ExportTest(unittest.TestCase):
    def test_parse_groups_tasks_by_week(self):
        weeks = export_plan.parse(SAMPLE)
        self.assertEqual([w for w, _ in weeks], [14, 15])
        self.assertEqual(weeks[0][1][0], ("sow", "greenhouse", 20, "tomato"))

    def test_render_escapes_names(self):
        page = export_plan.render([(1, [("sow", "<bed>", 1, "pea & bean")])])
        self.assertIn("&lt;bed&gt;", page)
        self.assertIn("pea &amp; bean", page)


if __name__ == "__main__":
    unittest.main()
